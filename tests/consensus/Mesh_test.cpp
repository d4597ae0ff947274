// Engines agreeing over the in-memory network: the outcomes are waited for,
// never a time.
#include "Mesh.h"

namespace {

// The batches holding the transaction, on every node given.
bool EveryChainHas(const std::vector<MeshNode*>& ANodes, const TBytes& ATX) {
    for (MeshNode* n : ANodes) {
        bool found = false;
        // The raw batch is searched without unpacking: tx-1 is stored as a length byte 4 followed
        // by its four characters, so its bytes stand together.
        for (const TBytes& batch : n->chain->Batches())
            found = found || std::search(batch.begin(), batch.end(), ATX.begin(), ATX.end()) != batch.end();
        if (!found) return false;
    }
    return true;
}

// The list must not be empty. Batches are compared byte for byte, header time stamp included, so
// nodes that each built their own batch at different times would differ.
void ExpectEqualChains(const std::vector<MeshNode*>& ANodes) {
    const std::vector<TBytes> first = ANodes.front()->chain->Batches();
    for (MeshNode* n : ANodes) EXPECT_EQ(n->chain->Batches(), first) << "node " << n->id;
}

std::vector<MeshNode*> All(Mesh& AMesh) {
    std::vector<MeshNode*> out;
    for (auto& n : AMesh.nodes) out.push_back(n.get());
    return out;
}

bool EnabledCount(MeshNode& ADefault, size_t ACount) {
    return ADefault.engine->IDList(TIDList::Enable).Data.size() == ACount;
}

}  // namespace

TEST(Mesh, FourValidatorsAgreeAndGoOnWithoutALostOrator) {
    Mesh mesh(4);
    mesh.Activate();
    MeshNode& def = *mesh.nodes[0];
    ASSERT_TRUE(WaitFor([&] { return EnabledCount(def, 4) && def.engine->CurrentStep() >= 3; }));

    const TBytes tx = {'t', 'x', '-', '1'};
    // The transaction starts at node 3, so it has to travel before the other chains can hold it.
    mesh.nodes[2]->chain->AddPending(tx);
    ASSERT_TRUE(WaitFor([&] { return EveryChainHas(All(mesh), tx); }));
    ExpectEqualChains(All(mesh));

    // The links of an orator other than the default orator are cut while its
    // iteration runs.
    MeshNode* orator = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        const uint64_t id = def.engine->OratorID();
        const int32_t step = def.engine->CurrentStep();
        // The range check also keeps id - 1 a valid index; id 0 would wrap around.
        if (id < 2 || id > 4 || step < 2 || step > 4) return false;
        orator = mesh.nodes[id - 1].get();
        return true;
    }));
    orator->Cut();
    const uint64_t cutAt = def.engine->IDIteration();
    std::vector<MeshNode*> rest;
    for (MeshNode* n : All(mesh))
        if (n != orator) rest.push_back(n);
    // Two further iterations show that the rest carry on, and the count of 3 that the cut node has
    // left the enabled list.
    ASSERT_TRUE(WaitFor([&] { return def.engine->IDIteration() >= cutAt + 2 && EnabledCount(def, 3); }));
    const TBytes tx2 = {'t', 'x', '-', '2'};
    // This is node 4, or node 3 when node 4 was the one cut.
    rest.back()->chain->AddPending(tx2);
    ASSERT_TRUE(WaitFor([&] { return EveryChainHas(rest, tx2); }));
    ExpectEqualChains(rest);
    EXPECT_FALSE(EveryChainHas({orator}, tx2));
}

TEST(Mesh, OneValidatorAloneApprovesItsOwnCache) {
    Mesh mesh(1);
    mesh.Activate();
    MeshNode& only = *mesh.nodes[0];
    const TBytes tx = {'s', 'o', 'l', 'o'};
    only.chain->AddPending(tx);
    ASSERT_TRUE(WaitFor([&] { return EveryChainHas({&only}, tx); }));
    // Approving an empty cache yields no batch, so further idle iterations leave the count at 1.
    EXPECT_EQ(only.chain->Batches().size(), 1u);
    EXPECT_TRUE(only.engine->DefaultOrator());
}
