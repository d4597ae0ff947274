// The adapters over the network core.
#include "EngineFakes.h"
#include "consensus/EngineAdapters.h"
#include "facade/FacadeFixture.h"
#include "net/NetCore.h"

TEST(EngineAdapters, NetworkCoreCallsPassThrough) {
    TNetOptions options;
    options.ListenIP = "127.0.0.1";
    TNetCore core(std::make_shared<FakeHandler>(), {}, {}, options);
    TNetCoreAdapter net(core);
    // No main client yet.
    EXPECT_EQ(net.SendPacket(TBytes{1, 2, 3}), -1);
    net.SendToAllClient(TBytes{19});
    // Port 1 on the loopback refuses: no client.
    EXPECT_EQ(net.ConnectToValidator(7, "127.0.0.1", 1), nullptr);
    // A connection that is not an outgoing client never becomes the main one.
    net.SetMainClient(std::make_shared<FakeClient>(7));
    EXPECT_EQ(core.GetMainClient(), nullptr);
}

namespace {
struct ChainAdapter : FacadeFixture {};
}  // namespace

// The engine over the real facade of a fresh work folder.
TEST_F(ChainAdapter, FacadeCallsPassThrough) {
    const THash address = AddressOf(3);
    const uint64_t id = Account(address, 9);
    auto chain = std::make_shared<TBlockChainInquiriesAdapter>(facade());
    EXPECT_EQ(chain->TryGetAccountID(address), id);
    EXPECT_EQ(chain->TryGetAccountID(AddressOf(4)), ~uint64_t{0});
    EXPECT_EQ(chain->TryGetPublicKey(id).data[0], 9);
    EXPECT_TRUE(chain->GetQMs().empty());
    EXPECT_TRUE(chain->GetAllCacheTrx().empty());
    EXPECT_EQ(chain->GetAllCacheTrxCount(), 0);
    EXPECT_EQ(chain->CacheTrxCount(), 0);
    EXPECT_EQ(chain->SetAllCacheTrx({}), 0);
    std::string error;
    EXPECT_FALSE(chain->SetNewBlocks(TBytes{1, 2, 3}, error));

    TConfig config;
    TConsensusCore2 engine(TEngineParts{nullptr, chain, nullptr, nullptr, nullptr}, config, TPrivKey{}, TPubKey2{});
    EXPECT_EQ(engine.GetLastBlock(), facade().MainChainCount());
    const THash last = facade().GetMainLastblocHash();
    EXPECT_EQ(engine.GetMainLastblocHash().Data, last.ToBytes());
    int32_t count = 5;
    TBytes blocks = chain->ApproveBlocksToBytes2(1, TPrivateKey{}, count);
    EXPECT_LE(count, 0);
    EXPECT_TRUE(blocks.empty());
}
