// The handshake and the signature gate in front of the signed types.
#include "ReceiveFixture.h"

namespace {

// Plays validators that dial in, announce a signed record and then send signed frames, and checks
// whom the engine believes. An accepted handshake binds the announced id to the connection and
// makes the engine dial the announced address, where the fake net hands out the client stored in
// its links; replies are then read from both ends. A record has a signature of its own besides
// that of the frame carrying it, so it can be relayed by others and still be checked. The fake
// link for 7 must be in place before its handshake is delivered.
class ReceiveLink : public ReceiveTest {
protected:
    // Validator 7 dials in from 10.0.0.7 announcing 10.0.0.7:7001.
    void SetUp() override { net->links[7] = std::make_shared<FakeClient>(7); }
    // The connection used by the current pass. It is a member because the ping row's check is
    // written before any connection exists and has to look it up when called.
    std::shared_ptr<PeerClient> lastClient;
};

}  // namespace

// Refusals come in two kinds: signature failures send an error text but leave the connection open,
// whereas a wrong address or a conflicting id disconnects. Neither leaves an id bound.
TEST_F(ReceiveLink, HandshakeChecks) {
    const struct {
        const char* name;
        uint64_t connectionID;
        std::string ip;
        TNodeInf info;
        uint64_t signer;
        uint64_t keyOf;
        bool connectedBefore;
        std::string reply;  // the tpMessage text sent back, if any
        uint64_t idAfter;
        int disconnects;
    } rows[] = {
        {"good", 0, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001"), 7, 7, false, "", 7, 0},
        {"frame unsigned", 0, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001"), 0, 0, false,
         "\r\n\r\n<<< ERROR: incompatible protocol >>> \r\n", 0, 0},
        {"record unsigned", 0, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001", false), 7, 7, false,
         "\r\n\r\n<<< ERROR: incompatible protocol >>> \r\n", 0, 0},
        {"frame signed by another key", 0, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001"), 7, 9, false,
         "\r\n\r\n<<< ERROR: bad sign >>> \r\n", 0, 0},
        {"unknown id", 0, "10.0.0.7", PeerInfo(42, "10.0.0.7:7001"), 42, 7, false,
         "\r\n\r\n<<< ERROR: bad sign >>> \r\n", 0, 0},
        {"id 0", 0, "10.0.0.7", PeerInfo(0, "10.0.0.7:7001"), 7, 7, false, "\r\n\r\n<<< ERROR: bad sign >>> \r\n", 0,
         0},
        {"address mismatch", 0, "10.0.0.8", PeerInfo(7, "10.0.0.7:7001"), 7, 7, false,
         "ERROR: Static IP not equal IP in config file", 0, 1},
        {"own id on another port", 0, "10.0.0.5", PeerInfo(Self, "10.0.0.5:7999"), Self, Self, false, "", 0, 1},
        {"own id at the own address", 0, "10.0.0.5", PeerInfo(Self, "10.0.0.5:7001"), Self, Self, false, "", Self, 0},
        {"bound to another id", 9, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001"), 9, 9, false, "", 0, 1},
        {"repeat while in the connected list", 7, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001"), 7, 7, true, "", 7, 0},
        {"unlisted id counts as none", 99, "10.0.0.7", PeerInfo(7, "10.0.0.7:7001"), 7, 7, false, "", 7, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An accepted handshake changes the validator table, so the next row needs a new engine.
        engine.reset();
        ActivateAsValidator();
        if (row.connectedBefore) Engine().AddToIDList(TIDList::Connected, row.connectionID);
        // The port stays at the default 40000 while the records announce 7001. The good row passes
        // all the same, so just the IP has to match the connection.
        auto client = std::make_shared<PeerClient>(row.connectionID, row.ip);
        TNetPacket frame;
        frame.SetPacket(tpNodeConnect, row.info.ToBytes());
        frame.IDIter = Iter();
        // Signed by hand because PeerFrame takes its keys from PeerKeys, which would generate an
        // unrelated pair for Self instead of using the node's own.
        if (row.signer != 0) frame.SignPacket(row.signer, row.keyOf == Self ? OwnKeys().PrK : PeerKeys(row.keyOf).PrK);
        Deliver(client, frame);
        const std::vector<std::string> texts = client->Texts();
        if (row.reply.empty())
            EXPECT_TRUE(texts.empty()) << texts.front();
        else
            EXPECT_EQ(texts, std::vector<std::string>{row.reply});
        // A refusal also removes an id held before: the connection bound to 9 that announces 7
        // ends with 0. The unlisted 99 is simply replaced by 7.
        EXPECT_EQ(client->GetID(), row.idAfter);
        EXPECT_EQ(client->Disconnects(), row.disconnects);
        // A repeated handshake is accepted in silence, without the default orator's record that a
        // first one is answered with.
        if (row.connectedBefore) {
            EXPECT_TRUE(client->Types().empty());
        }
    }
}

TEST_F(ReceiveLink, GoodHandshakeConnectsBackAndNamesTheDefaultOrator) {
    ActivateAsValidator();
    auto client = std::make_shared<PeerClient>(0);
    Deliver(client, PeerFrame(tpNodeConnect, PeerInfo(7, "10.0.0.7:7001"), Iter(), 7));
    // The first address is this node's own, dialled before the one that validator 7 announces.
    EXPECT_EQ(net->dialled, (std::vector<std::string>{"10.0.0.5:7001", "10.0.0.7:7001"}));
    // The link back carries this node's handshake; the reply names the default orator.
    EXPECT_EQ(net->links[7]->Types(), std::vector<uint16_t>{tpNodeConnect});
    EXPECT_EQ(client->Types(), std::vector<uint16_t>{tpDefaultOratorInfo});
}

// While the engine is not yet enabled, a validator that connects is blacklisted and told how long
// to wait; once enabled, it is welcomed. The introduction to validator 9 follows in both cases.
TEST_F(ReceiveLink, DefaultOratorGreetsScreensAndIntroduces) {
    const struct {
        const char* name;
        bool enabled;
        std::string greeting;  // its start; the time left counts down
    } rows[] = {
        {"start-up screening", false, "STOP. ID: 7 Validation wait. Time: 00:04:5"},
        {"enabled", true, "OK ID: 7 Connect to consensus"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine.reset();
        links.clear();
        ActivateAsDefaultOrator();
        // Activation as default orator leaves 7 linked already. Both the fake link and the table's
        // reference to it are dropped, so that the handshake has to dial a new one.
        links.erase(7);
        Engine().Validators().ChangeOfID(7, [](TValidator& v) { v.Client.reset(); });
        net->links[7] = std::make_shared<FakeClient>(7);
        Engine().SetEnable(row.enabled);
        auto client = std::make_shared<PeerClient>(0);
        Deliver(client, PeerFrame(tpNodeConnect, PeerInfo(7, "10.0.0.7:7001"), Iter(), 7));
        EXPECT_EQ(Engine().InIDList(TIDList::Black, 7), !row.enabled);
        // Over the new link: the handshake, the greeting, then validator 9.
        const FakeClient& back = *net->links[7];
        EXPECT_EQ(back.Types(), (std::vector<uint16_t>{tpNodeConnect, tpMessage, tpNodeInfoID}));
        const std::vector<TBytes> sent = back.Sent();
        ASSERT_EQ(sent.size(), 3u);
        // Searching backwards from position 0 can match only at the start. The greeting stops
        // before the last digit of the time, so 00:04:50 to 00:04:59 all fit.
        EXPECT_EQ(TConsensusCore2::NetPacketMessage(UnwrapFrame(sent[1])).Text().rfind(row.greeting, 0), 0u);
        EXPECT_EQ(TConsensusCore2::NetPacketNodeInfoID(UnwrapFrame(sent[2])).ID, 9u);
        EXPECT_TRUE(client->Types().empty());
    }
}

TEST_F(ReceiveLink, IntroducedValidatorIsDialledOnlyWithItsOwnSignature) {
    ActivateAsValidator();
    DefaultOratorIs(7);
    net->links[9] = std::make_shared<FakeClient>(9);
    auto from7 = std::make_shared<PeerClient>(7);
    // A record of 9 that 7 made up.
    TNodeInf forged = PeerInfo(9, "10.0.0.66:7001", false);
    // The record names 9 but is signed with 7's key. The frame around it is correctly signed by
    // the default orator, so only the check of the record's own signature can stop the dial.
    forged.SetSign(9, PeerKeys(7).PrK);
    Deliver(from7, PeerFrame(tpNodeInfoID, forged, Iter(), 7));
    EXPECT_TRUE(net->links[9]->Types().empty());
    Deliver(from7, PeerFrame(tpNodeInfoID, PeerInfo(9, "10.0.0.9:7001"), Iter(), 7));
    EXPECT_EQ(net->links[9]->Types(), std::vector<uint16_t>{tpNodeConnect});
    EXPECT_EQ(net->dialled.back(), "10.0.0.9:7001");
}

// The announced record and the address to dial are kept apart. Overwriting the record with the
// address found would break 7's signature, and the next validator could no longer verify it.
TEST_F(ReceiveLink, AddressFoundOnTheLinkIsDialledWhileTheRecordIsRelayedSigned) {
    ActivateAsValidator();
    // 7 announces 10.0.0.7:7001; the link dialled back reaches it at another address.
    auto link7 = std::make_shared<PeerClient>(7, "10.0.0.77", 7777);
    net->links[7] = link7;
    const TNodeInf announced = PeerInfo(7, "10.0.0.7:7001");
    Deliver(std::make_shared<PeerClient>(0, "10.0.0.7"), PeerFrame(tpNodeConnect, announced, Iter(), 7));
    ASSERT_EQ(Engine().Validators().ValidatorOfID(7).Client.lock(), link7);
    Engine().Validators().CheckAddr();
    const TValidator entry = Engine().Validators().ValidatorOfID(7);
    EXPECT_EQ(entry.ValInf, announced);
    EXPECT_EQ(entry.DialAddr.ToString(), "10.0.0.77:7777");

    // Introduced to the next validator: the record as 7 signed it.
    auto link9 = std::make_shared<FakeClient>(9);
    net->links[9] = link9;
    Deliver(std::make_shared<PeerClient>(0, "10.0.0.9"), PeerFrame(tpNodeConnect, PeerInfo(9, "10.0.0.9:7001"), Iter(), 9));
    const std::vector<TBytes> sent = link9->Sent();
    ASSERT_EQ(link9->Types(), (std::vector<uint16_t>{tpNodeConnect, tpNodeInfoID}));
    const TNodeInf introduced = TConsensusCore2::NetPacketNodeInfoID(UnwrapFrame(sent[1]));
    EXPECT_EQ(introduced, announced);
    // Verified with 7's key, although this node is the one that sent the introduction.
    EXPECT_TRUE(introduced.CheckSign(PeerKeys(7).PbK));

    // Redialled on the same record: the address found; on a new record: its own.
    const struct {
        const char* name;
        std::string address;
        std::string dialled;
    } rows[] = {
        {"same record", "10.0.0.7:7001", "10.0.0.77:7777"},
        {"moved record", "10.0.0.70:7002", "10.0.0.70:7002"},
    };
    std::shared_ptr<FakeClient> current = link7;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The link in use must count as lost, so that the record arriving next leads to a new
        // dial.
        current->SetConnected(false);
        auto fresh = std::make_shared<FakeClient>(7);
        net->links[7] = fresh;
        const TNodeInf record = PeerInfo(7, row.address);
        Deliver(link7, PeerFrame(tpNodeInfo, record, Iter(), 7));
        EXPECT_EQ(net->dialled.back(), row.dialled);
        EXPECT_EQ(fresh->Types(), std::vector<uint16_t>{tpNodeConnect});
        EXPECT_EQ(Engine().Validators().ValidatorOfID(7).ValInf, record);
        // The next row has to cut the link dialled here, not the first one.
        current = fresh;
    }
}

TEST_F(ReceiveLink, SignedTypesNeedTheSendersSignature) {
    // Each row: a frame from validator 7 (the default orator) and what it does
    // when it is signed with 7's key.
    const struct {
        const char* name;
        // Builds the frame when called, so it carries the iteration of the engine in use by then;
        // the table itself outlives several engines.
        std::function<TNetPacket(uint64_t ASigner, uint64_t AKeyOf)> frame;
        std::function<bool()> happened;
    } rows[] = {
        {"tpOratorInfo",
         [&](uint64_t s, uint64_t k) { return PeerFrame(tpOratorInfo, PeerInfo(9, "10.0.0.9:7001"), Iter(), s, k); },
         [&] { return Engine().OratorID() == 9; }},
        {"tpPing",
         [&](uint64_t s, uint64_t k) { return PeerFrame(tpPing, WireNow(), Iter(), s, k); },
         [&] { return !lastClient->Types().empty(); }},
        {"tpTransaction",
         [&](uint64_t s, uint64_t k) { return PeerFrame(tpTransaction, TBytes{1, 2, 3}, Iter(), s, k); },
         [&] { return !chain->taken.empty(); }},
        {"tpBlock",
         [&](uint64_t s, uint64_t k) {
             return PeerFrame(tpBlock, TBlockPayload{4, {}}, Iter(), s, k);
         },
         [&] { return Engine().CountNewBlocks() == 4; }},
        {"tpDefaultOratorInfo",
         [&](uint64_t s, uint64_t k) {
             return PeerFrame(tpDefaultOratorInfo, PeerInfo(9, "10.0.0.9:7001"), Iter(), s, k);
         },
         [&] { return Engine().DefaultOratorID() == 9; }},
    };
    for (const auto& row : rows) {
        // Three passes per type: no signature, key id 7 with a signature by 9's key, and a genuine
        // one by 7. Only the last may have an effect.
        for (const auto& [signer, keyOf, effect] :
             {std::tuple{uint64_t{0}, uint64_t{0}, false}, std::tuple{uint64_t{7}, uint64_t{9}, false},
              std::tuple{uint64_t{7}, uint64_t{7}, true}}) {
            SCOPED_TRACE(std::string(row.name) + " signed " + std::to_string(signer) + "/" + std::to_string(keyOf));
            engine.reset();
            links.clear();
            // The fake chain is not rebuilt with the engine, so transactions taken in an earlier
            // pass would look like an effect of this one.
            chain->taken.clear();
            ActivateAsValidator();
            DefaultOratorIs(7);
            Link(9);
            lastClient = std::make_shared<PeerClient>(7);
            Deliver(lastClient, row.frame(signer, keyOf));
            EXPECT_EQ(row.happened(), effect);
        }
    }
}
