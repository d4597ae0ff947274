// The activation thread's steps, its upkeep loop and the link events, run on
// the test's own thread over fakes on a manual clock.
#include "AppCore/Notifyer.h"
#include "AppCore/Paths.h"
#include "EngineFakes.h"
#include "consensus/EngineAdapters.h"
#include "consensus/EngineTimes.h"
#include "support/TempFolder.h"

namespace {

// Records the status events an engine raises next to the lines it prints, so a test can check both
// in order. The subscription lasts as long as the fixture object.
class Activation : public EngineTest {
public:
    Activation() {
        // The first data byte less 3 is the status kept, so 4, 5 and 6 become 1, 2 and 3. Empty
        // data is kept as 0, which no test expects.
        for (TEvents ev : {TEvents::nOnConsensusDisable, TEvents::nOnConsensusWait, TEvents::nOnConsensusEnable})
            Notifyer.Subscribe([this](const TBytes& d) { statuses.push_back(d.empty() ? 0 : d[0] - 3); }, ev, token);
    }
    // The callbacks hold this, so they must be gone before statuses is destroyed.
    ~Activation() override { Notifyer.UnSubscribe(token); }

    // Lines and status events so far, the queue run.
    std::vector<std::string> Lines() {
        // Printed text waits in a queue; without this step the newest lines would be missing from
        // the result.
        PrintQueued();
        return console->Texts();
    }

    // Initialised before the constructor body runs, which already subscribes with it.
    TSubscribeToken token = NewSubscribeToken();
    std::vector<int> statuses;  // 1 disabled, 2 waiting, 3 enabled, in order raised
};

// Throws from every send to the main connection.
struct ThrowingNet : FakeNet {
    int32_t SendPacket(TByteView) override { throw std::runtime_error("socket gone"); }
};

}  // namespace

// Each row breaks one stage of activation, and the lines show how far it came. A key mismatch
// stops before the waiting status, hence {1}; the later failures report waiting first and then
// disabled, hence {2, 1}.
TEST_F(Activation, FailureRowsPrintTheirLinesAndStatus) {
    const struct {
        const char* name;
        std::function<void(Activation&)> arrange;
        std::vector<std::string> lines;  // the lines after "Check sign OK", in order
        std::vector<int> statuses;
        uint8_t lastColor;
    } rows[] = {
        {"wallet key does not match the chain's key",
         [](Activation& t) { t.chain->keys[Self] = TPublicKey{}; },
         {"Check private & public key unsuccessful."},
         {1},
         tcError},
        {"local-host settings refused after the key test",
         [](Activation& t) { t.handler->localHost = false; },
         {"Check sign OK", " --- <<< Consensus NOT active >>> --- "},
         {2, 1},
         tcAlert},
        {"upstream announcement refused",
         [](Activation& t) { t.net->sendPacketResult = -1; },
         {"Check sign OK", "HashLastBlock: 0x0", " --- <<< TConsensusCore2.DoActive Exit >>> --- "},
         {2, 1},
         tcError},
        {"self-connection fails",
         [](Activation& t) { t.net->links.erase(Self); },
         {"Check sign OK", "HashLastBlock: 0x0", " --- <<< NOT SelfConnect >>> --- ",
          " --- <<< Consensus desactive >>> --- "},
         {2, 1},
         tcAlert},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A row starts with a new engine, and the lines of the old one are drained and dropped, so
        // nothing from the previous row is counted.
        engine.reset();
        PrintQueued();
        console->lines.clear();
        statuses.clear();
        // From here on everything that some row's arrange changes is put back, because the fakes
        // are shared by the rows.
        chain->keys[Self] = OwnKeys().Public;
        chain->qms = {Self, 7, 9};
        handler->localHost = true;
        net->sendPacketResult = 50;
        net->links[Self] = selfLink;
        Engine().GetQMs();
        // The fault is set after GetQMs, so the row tests activation itself and not the reading
        // before it.
        row.arrange(*this);
        Engine().DoActive({});
        EXPECT_EQ(Lines(), row.lines);
        EXPECT_EQ(statuses, row.statuses);
        EXPECT_EQ(console->lines.back().color, row.lastColor);
        EXPECT_FALSE(Engine().Active());
        EXPECT_FALSE(Engine().Enable());
    }
}

TEST_F(Activation, AnnouncementThatRaisesIsReportedAndActivationGoesOn) {
    // The link to itself is copied to the new fake; without it activation would end at the
    // self-connection, as in the last row of the test above.
    auto throwing = std::make_shared<ThrowingNet>();
    throwing->links[Self] = selfLink;
    // The fake is exchanged before the test first calls Engine(), because an engine is handed its
    // parts when it is built.
    net = throwing;
    Engine().GetQMs();
    // A send that throws is treated differently from one that returns -1: the refusal ends
    // activation, the exception is printed and activation goes on.
    EXPECT_EQ(Engine().Activate(), TConsensusCore2::TActivation::Running);
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "<<< FNetCore.SendPacket ERROR >>>"), lines.end());
    EXPECT_TRUE(Engine().Active());
}

TEST_F(Activation, OrdinaryValidatorAnnouncesItselfAndConnectsToItself) {
    config.FConnectTo = {"10.0.0.1"};
    Engine().GetQMs();
    ASSERT_EQ(Engine().Activate(), TConsensusCore2::TActivation::Running);
    EXPECT_TRUE(Engine().Active());
    EXPECT_TRUE(Engine().Enable());
    EXPECT_EQ(statuses, (std::vector<int>{2, 3}));
    ASSERT_EQ(net->upstream.size(), 1u);
    const TNetPacket announcement = UnwrapFrame(net->upstream[0]);
    EXPECT_EQ(TConsensusCore2::NetPacketNodeConnect(announcement).ID, Self);
    EXPECT_EQ(net->dialled, std::vector<std::string>{"10.0.0.5:7001"});
    const TValidator self = Engine().Validators().ValidatorOfID(Self);
    EXPECT_TRUE(self.Enable && self.Online);
    // The validator entry holds its link weakly, so it is locked to compare it with the fake.
    EXPECT_EQ(self.Client.lock(), selfLink);
    EXPECT_TRUE(Engine().InIDList(TIDList::White, Self));
    EXPECT_EQ(Engine().Validators().Count(), 3);
    // The default orator is the first upstream node at the client port.
    EXPECT_FALSE(Engine().DefaultOrator());
    // The address of the default orator is known from the configuration, while its id still reads
    // 0.
    EXPECT_EQ(Engine().DefaultOratorID(), 0u);
    EXPECT_EQ(Engine().GetDefaultOratorInf().NetAddr.ToString(), "10.0.0.1:7000");
    EXPECT_EQ(Engine().IDIteration(), 100u);
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines.back(), "\r\n |+++ <<< Consensus active >>> +++|");
}

TEST_F(Activation, UpstreamEntryWithItsOwnPortKeepsIt) {
    config.FConnectTo = {"10.0.0.1:7100"};
    Engine().GetQMs();
    Engine().Activate();
    EXPECT_EQ(Engine().GetDefaultOratorInf().NetAddr.ToString(), "10.0.0.1:7100");
}

TEST_F(Activation, NodeWhoseUpstreamIsItselfBecomesItsOwnDefaultOrator) {
    ActivateAsDefaultOrator();
    EXPECT_EQ(Engine().DefaultOratorID(), Self);
    EXPECT_TRUE(Engine().Orator());
    // The iteration starts at 0 here, while an ordinary validator starts at 100.
    EXPECT_EQ(Engine().IDIteration(), 0u);
    // With itself as upstream the node uses its own link as the main connection.
    EXPECT_EQ(net->mainClient, selfLink);
    const std::vector<std::string> lines = Lines();
    // rfind with position 0 matches only at the start of a line, so the rest of the text may vary.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("SetDefaultOratorInf: ID: 0005", 0) == 0; }),
              lines.end());
}

TEST_F(Activation, IdleValidatorPingsTheDefaultOratorOnce) {
    // 9 is the default orator, 7 the orator.
    config.FConnectTo = {"10.0.0.1"};
    Engine().GetQMs();
    ASSERT_EQ(Engine().Activate(), TConsensusCore2::TActivation::Running);
    Link(9);
    Engine().SetDefaultOratorInf(Engine().Validators().ValidatorOfID(9).ValInf);
    Link(7);
    Engine().SetOratorInf(Engine().Validators().ValidatorOfID(7).ValInf);
    ASSERT_FALSE(Engine().Orator());

    // Sets the start of the idle time to now, so the two passes below fall exactly on the limit
    // and one millisecond after it.
    Engine().SetCheckNetTime(platform::UnixMillisNow());
    clock.Advance(EngineTimes::PingIdleMs);
    Engine().UpkeepPass();
    // At exactly PingIdleMs there is no ping yet; the time has to be exceeded.
    EXPECT_EQ(links[9]->Sends(), 0);
    clock.Advance(1);
    const int64_t before = platform::UnixMillisNow();
    Engine().UpkeepPass();
    EXPECT_EQ(links[9]->Types(), std::vector<uint16_t>{tpPing});
    // The manual clock moves on inside UpkeepPass, which shows that the pass waits for the quiet
    // time after its ping.
    EXPECT_GE(platform::UnixMillisNow() - before, EngineTimes::PingQuietMs);
    EXPECT_EQ(links[7]->Sends(), 0);
    // The orator itself never pings.
    Engine().SetOratorInf(Engine().Validators().ValidatorOfID(Self).ValInf);
    ASSERT_TRUE(Engine().Orator());
    Engine().UpkeepPass();
    // Still the one ping from before, although the node has just run another pass.
    EXPECT_EQ(links[9]->Sends(), 1);
}

// A list is emptied when it has been non-empty for its whole life in a row,
// however often ids were added meanwhile.
TEST_F(Activation, ListsAreEmptiedAfterTheirLifeFromFirstFilling) {
    ActivateAsDefaultOrator();  // the orator: no pings
    const struct {
        TIDList list;
        int64_t life;
    } rows[] = {{TIDList::Black, EngineTimes::BlackListLifeMs}, {TIDList::Connected, EngineTimes::ConnectedListLifeMs}};
    for (const auto& row : rows) {
        // Both lists are cleared, so the row for Connected does not start with ids left by the row
        // for Black.
        Engine().ClearIDList(TIDList::Black);
        Engine().ClearIDList(TIDList::Connected);
        const int64_t start = platform::UnixMillisNow();
        // This pass is what fixes the start of the life: the mark stays at start once the list is
        // filled.
        Engine().UpkeepPass();  // empty: the mark follows the clock
        Engine().AddToIDList(row.list, 7);
        clock.Set(start + 10'000);
        Engine().UpkeepPass();
        // Adding 9 ten seconds later must not extend the life. If it did, the list would still be
        // full at life + 1.
        Engine().AddToIDList(row.list, 9);
        clock.Set(start + row.life - 10'000);
        Engine().UpkeepPass();
        EXPECT_EQ(Engine().IDList(row.list).Data, (std::vector<uint64_t>{7, 9}));
        clock.Set(start + row.life + 1);
        Engine().UpkeepPass();
        EXPECT_TRUE(Engine().IDList(row.list).Data.empty());
    }
}

TEST_F(Activation, LossOfLinksAtTheDefaultOrator) {
    ActivateAsDefaultOrator();
    TConsensusCore2& e = Engine();
    // A fixed draw makes the choice of the orator repeatable, so that step 2 gives 7.
    e.SetOratorDraw([](uint32_t) { return 1u; });
    e.ManagmentStart();
    e.ManagmentPass();
    e.AddToIDList(TIDList::Enable, 7);
    e.AddToIDList(TIDList::Enable, 9);
    // One millisecond beyond the wait of step 1, so that the next pass moves on to step 2.
    clock.Advance(EngineTimes::Step1WaitMs + 1);
    e.ManagmentPass();  // step 2, orator 7
    ASSERT_EQ(e.CurrentStep(), 2);
    ASSERT_EQ(e.OratorID(), 7u);
    // Another enabled validator: its remaining steps are settled.
    e.EventDisconnect(links[9], false);
    for (int step = 2; step <= 6; ++step) {
        bool settled = false;
        // Steps count from 1 and the array from 0, so step 2 is read at index 1. The value 2 is
        // the settled mark, and it must be there from the current step to step 6.
        for (const TVInf& row : e.QuorumList().Quorum)
            if (row.ID == 9) settled = row.Step[step - 1] == 2;
        EXPECT_TRUE(settled) << step;
    }
    // The orator: the iteration starts again with the default orator as orator.
    const uint64_t iteration = e.IDIteration();
    PrintQueued();
    // Losing the orator costs more than losing 9: the step goes back to 0, the iteration rises by
    // one, 7 is put on the black list and this node becomes orator again.
    e.EventDisconnect(links[7], false);
    EXPECT_EQ(e.CurrentStep(), 0);
    EXPECT_EQ(e.IDIteration(), iteration + 1);
    EXPECT_TRUE(e.InIDList(TIDList::Black, 7));
    EXPECT_EQ(e.OratorID(), Self);
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], " WARNING. Add to BlackList IDNode: 7");
    EXPECT_EQ(lines.back().rfind("* SetOrator: ID: 0005", 0), 0u);
}

TEST_F(Activation, LossOfTheDefaultOratorFallsBackToIt) {
    config.FConnectTo = {"10.0.0.1"};
    TConsensusCore2& e = Engine();
    e.GetQMs();
    ASSERT_EQ(e.Activate(), TConsensusCore2::TActivation::Running);
    Link(9);
    Link(7);
    e.SetDefaultOratorInf(e.Validators().ValidatorOfID(9).ValInf);
    e.SetOratorInf(e.Validators().ValidatorOfID(7).ValInf);
    // Filled beforehand so that the emptying of the list can be seen.
    e.AddToIDList(TIDList::Enable, 7);
    e.EventDisconnect(links[9], false);
    EXPECT_TRUE(e.IDList(TIDList::Enable).Data.empty());
    // 9 becomes the orator by id although its link has just been lost.
    EXPECT_EQ(e.OratorID(), 9u);
    // The orator lost at an ordinary validator: the default orator again.
    e.SetOratorInf(e.Validators().ValidatorOfID(7).ValInf);
    // An ordinary validator only returns to the default orator here; the new iteration of the
    // previous test belongs to the default orator itself.
    e.EventDisconnect(links[7], false);
    EXPECT_EQ(e.OratorID(), 9u);
}

TEST_F(Activation, DefaultOratorLinkComingUpRestartsFromItsIteration) {
    config.FConnectTo = {"10.0.0.1"};
    TConsensusCore2& e = Engine();
    e.GetQMs();
    ASSERT_EQ(e.Activate(), TConsensusCore2::TActivation::Running);
    Link(9);
    e.SetDefaultOratorInf(e.Validators().ValidatorOfID(9).ValInf);
    // Orator and iteration are set to values that must change, so 9 and 0 below cannot be
    // leftovers.
    e.SetOratorInf(e.Validators().ValidatorOfID(Self).ValInf);
    e.SetIDIteration(30);
    // A second client object for the same id, different from links[9], shows that the validator
    // entry takes over the new link.
    auto fresh = std::make_shared<FakeClient>(9);
    const int64_t before = platform::UnixMillisNow();
    e.EventConnect(fresh);
    EXPECT_EQ(e.OratorID(), 9u);
    EXPECT_EQ(e.IDIteration(), 0u);
    EXPECT_EQ(handler->startPackets.load(), 1);
    EXPECT_EQ(e.Validators().ValidatorOfID(9).Client.lock(), fresh);
    EXPECT_EQ(fresh->Types(), std::vector<uint16_t>{tpNodeConnect});
    // The handler waits twice, and the manual clock adds up both waits exactly.
    EXPECT_EQ(platform::UnixMillisNow() - before, EngineTimes::EventConnectFirstMs + EngineTimes::EventConnectSecondMs);
}

TEST_F(Activation, EndOfADownloadRereadsTheBlockCount) {
    Engine().GetQMs();
    // Changed after GetQMs, so the 640 in the printed line comes from a later reading.
    chain->mainCount = 640;
    Engine().EventEndDownloadBlocks(true);
    EXPECT_EQ(Engine().MainChainCountRead(), 640u);
    EXPECT_EQ(Lines().back(), "End download blocks. MainChainCount: 640");
}

TEST_F(Activation, KeyTestThroughTheWalletCore) {
    TempFolder work;
    // WorkPath and Paths are global. They are put back at the end so that later tests do not see
    // the temporary folder.
    const std::string savedWorkPath = WorkPath;
    WorkPath = work.path.string();
    Paths = PathsForNet(TNET::MAINNET);
    std::filesystem::create_directories(work.path / ".main-cryptocontainer");
    {
        TWalletCore walletCore;
        auto adapter = std::make_shared<TWalletCoreAdapter>(walletCore);
        const auto activate = [&] {
            // The old engine goes first, and the new one is built with empty keys, so the public
            // key checked below can only have come from the wallet.
            engine.reset();
            engine = std::make_unique<TConsensusCore2>(TEngineParts{net, chain, adapter, console, handler}, config,
                                                       TPrivKey{}, TPubKey2{});
            engine->SetServerIPv4("10.0.0.5");
            engine->SetServerPort(7001);
            engine->SetValID(Self);
            engine->GetQMs();
            return engine->Activate();
        };
        WalletID.store(Self);
        EXPECT_EQ(activate(), TConsensusCore2::TActivation::Ended);  // no wallet open
        ASSERT_TRUE(walletCore.TryCreateNewWallet("pass word"));
        // The chain must know the wallet's key for this validator, or activation would end at the
        // key test as in the first failure row.
        chain->keys[Self] = walletCore.CurrentWallet().PubKey;
        // Stored again because a wallet has been created since, so activation does not depend on
        // what that left in WalletID.
        WalletID.store(Self);
        EXPECT_EQ(activate(), TConsensusCore2::TActivation::Running);
        EXPECT_EQ(engine->PubKey().Data, walletCore.CurrentWallet().PubKey.ToBytes());
        // The engine belongs to the fixture and would outlive this block, while its adapter works
        // on the local walletCore. It is therefore destroyed first.
        engine.reset();
    }
    Paths.store(nullptr);
    WorkPath = savedWorkPath;
}
