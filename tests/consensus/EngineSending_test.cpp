// Sending to validators, the validator checks and the orator records.
#include <fstream>

#include "AppCore/Paths.h"
#include "EngineFakes.h"
#include "consensus/EngineTimes.h"
#include "support/TempFolder.h"

namespace {

// Checks how the engine sends to validators, what a failed send does to them, and how orators are
// set and validators checked and connected. SetUp gives a running engine with three fake links; a
// test then makes a link fail, drops it or changes a condition, and reads the result from the
// engine's lists and the counters of the links. A test that needs a fresh engine drops the engine
// and the links first and calls SetUp again, because lists and marks otherwise carry over.
class EngineSending : public EngineTest {
protected:
    // Activated as an ordinary validator (10.0.0.1 is the default orator),
    // with validators 7, 9 and 1 linked and enabled.
    void SetUp() override {
        chain->qms = {Self, 7, 9, 1};
        TConsensusCore2& e = Engine();
        // Called for its effect: the engine takes over the holders just given to the fake chain.
        // The tests repeat the call when they change the holders and expect CheckValidator to see
        // it.
        e.GetQMs();
        ASSERT_EQ(e.Activate(), TConsensusCore2::TActivation::Running);
        // The ids are spelled as uint64_t so that the braces form a list of one type, the one the
        // engine's calls take.
        for (uint64_t id : {uint64_t{7}, uint64_t{9}, uint64_t{1}}) {
            Link(id);
            e.AddToIDList(TIDList::Enable, id);
        }
    }
    bool Online(uint64_t AID) { return Engine().Validators().ValidatorOfID(AID).Online; }
    TBytes Frame() { return TConsensusCore2::FrameBytes(Engine().NetPacketNextIteration(1)); }
};

}  // namespace

TEST_F(EngineSending, BroadcastWaitGrowsPerStartedKiB) {
    // The wait is 5000 ms times the whole KiB plus one. 1023 bytes give 0 + 1, so 5000; exactly
    // 1024 already give 1 + 1, so 10000; 2048 give 15000.
    const struct {
        size_t length;
        int64_t wait;
    } rows[] = {{0, 5000}, {1023, 5000}, {1024, 10000}, {2047, 10000}, {2048, 15000}};
    for (const auto& row : rows) EXPECT_EQ(EngineTimes::BroadcastWaitMs(row.length), row.wait) << row.length;
}

TEST_F(EngineSending, BroadcastReachesConnectedValidators) {
    Engine().SetIDIteration(21);
    const TArrayOfUInt64 reached = Engine().SendToAllValidators(Frame());
    // This node's own id is counted as reached, so the result is never read as a list of other
    // nodes only. The order is that of the validator list.
    EXPECT_EQ(reached.Data, (std::vector<uint64_t>{Self, 7, 9, 1}));
    EXPECT_EQ(reached.IDIter, 21u);
    for (uint64_t id : {uint64_t{7}, uint64_t{9}, uint64_t{1}}) {
        EXPECT_EQ(links[id]->Types(), std::vector<uint16_t>{tpNextIteration});
        EXPECT_TRUE(Online(id));
    }
    // A link that is down is not tried.
    links[9]->SetConnected(false);
    EXPECT_FALSE(Engine().SendToAllValidators(Frame()).Exists(9));
    // The counter still stands at 1 from the first broadcast, so the second one did not even call
    // the link.
    EXPECT_EQ(links[9]->Sends(), 1);
}

TEST_F(EngineSending, UnreachableValidatorsAreBlackListedUnlessExempt) {
    // A failed send takes every validator in the table off line; the rows show what else follows.
    // Black-listing needs an enabled validator that is neither white-listed, nor the default
    // orator, nor id 1. The connection is cut only for an orator that is not exempt in this way.
    const struct {
        const char* name;
        uint64_t id;
        bool orator;
        bool defaultOrator;
        bool whiteListed;
        bool enabled;
        bool blackListed;
        int disconnects;
    } rows[] = {
        {"enabled validator", 7, false, false, false, true, true, 0},
        {"white-listed", 7, false, false, true, true, false, 0},
        {"not enabled", 7, false, false, false, false, false, 0},
        {"the orator", 7, true, false, false, true, true, 1},
        {"the default orator", 9, true, true, false, true, false, 0},
        {"id 1 as orator", 1, true, false, false, true, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Black list, online marks and send counters of one row would spoil the next, so each row
        // starts with a new engine and new links.
        engine.reset();
        links.clear();
        SetUp();
        TConsensusCore2& e = Engine();
        const TNodeInf info = e.Validators().ValidatorOfID(row.id).ValInf;
        // The default orator comes first because setting it also sets the orator. The call after
        // it then names the same validator and changes nothing.
        if (row.defaultOrator) e.SetDefaultOratorInf(info);
        if (row.orator) e.SetOratorInf(info);
        if (row.whiteListed) e.AddToIDList(TIDList::White, row.id);
        if (!row.enabled) {
            // The whole list is emptied, so in this row the other validators are not enabled
            // either.
            e.ClearIDList(TIDList::Enable);
        }
        // Guards the row itself: an orator record that was not accepted would leave the checks
        // below testing something else.
        ASSERT_EQ(e.OratorID() == row.id, row.orator);
        // The link stays connected but its sends fail, which is a different path from a link that
        // is down and is not tried.
        links[row.id]->SetResult(-1);
        const TArrayOfUInt64 reached = e.SendToAllValidators(Frame());
        EXPECT_FALSE(reached.Exists(row.id));
        EXPECT_FALSE(Online(row.id));
        EXPECT_EQ(e.InIDList(TIDList::Black, row.id), row.blackListed);
        EXPECT_EQ(links[row.id]->Disconnects(), row.disconnects);
        EXPECT_EQ(reached.IDOrator, e.OratorID());
    }
}

TEST_F(EngineSending, BannedValidatorsAreSkippedWithoutGoingOffLine) {
    TempFolder work;
    std::filesystem::create_directories(work.path / ".config");
    // One entry bans by id and the other by network address, and the line with # must be ignored.
    // Validators 7 and 9 are each hit by one of them.
    std::ofstream(work.path / ".config" / "BanList.txt") << "# operator's list\n7\n10.0.0.9\n";
    // The engine reads the list of its configuration folder when it is made.
    const std::string savedWorkPath = WorkPath;
    // WorkPath is global. It points to the temporary folder only while the new engine is made and
    // is put back at once, so that later tests do not read this list.
    WorkPath = work.path.string();
    engine.reset();
    links.clear();
    SetUp();
    WorkPath = savedWorkPath;
    // Both marks below mean something only if the validator was on line before the broadcast.
    ASSERT_TRUE(Online(7));
    const TArrayOfUInt64 reached = Engine().SendToAllValidators(Frame());
    EXPECT_EQ(reached.Data, (std::vector<uint64_t>{Self, 1}));
    EXPECT_EQ(links[7]->Sends(), 0);
    EXPECT_EQ(links[9]->Sends(), 0);
    EXPECT_TRUE(Online(7));
    EXPECT_TRUE(Online(9));
    EXPECT_FALSE(Engine().InIDList(TIDList::Black, 7));
}

TEST_F(EngineSending, SendsToTheOratorsMarkTheirLink) {
    TConsensusCore2& e = Engine();
    // No default orator known yet: nothing is sent.
    EXPECT_EQ(e.DefaultOratorID(), 0u);
    EXPECT_EQ(e.SendToDefaultOrator(Frame()), -1);
    e.SetOratorInf(e.Validators().ValidatorOfID(7).ValInf);
    // The result of the link's send is passed on to the caller, and a failure also takes the
    // validator off line.
    EXPECT_EQ(e.SendToOrator(Frame()), 10);
    links[7]->SetResult(-1);
    EXPECT_EQ(e.SendToOrator(Frame()), -1);
    EXPECT_FALSE(Online(7));
    e.SetDefaultOratorInf(e.Validators().ValidatorOfID(9).ValInf);
    EXPECT_EQ(e.SendToDefaultOrator(Frame()), 10);
    EXPECT_EQ(links[9]->Types(), std::vector<uint16_t>{tpNextIteration});
    // The relay to ordinary clients is a whole peer packet, not wrapped again.
    e.SendToAllClient(TBytes{19, 0});
    EXPECT_EQ(net->toClients.back(), (TBytes{19, 0}));
}

TEST_F(EngineSending, OratorRecordsChangeOnlyForListedValidators) {
    TConsensusCore2& e = Engine();
    // SetUp has already queued lines. They are printed and thrown away so that the next check can
    // compare the whole console.
    PrintQueued();
    console->lines.clear();
    const TNodeInf seven = e.Validators().ValidatorOfID(7).ValInf;
    e.SetOratorInf(seven);
    e.SetOratorInf(seven);  // the current orator again: nothing
    // An id that is not in the list is ignored without a message; the single line expected below
    // covers both this call and the repeated one.
    TNodeInf stranger;
    stranger.ID = 44;
    e.SetOratorInf(stranger);
    EXPECT_EQ(e.OratorID(), 7u);
    PrintQueued();
    EXPECT_EQ(console->Texts(), std::vector<std::string>{"SetOrator: " + seven.ToLiteString()});
    EXPECT_EQ(console->lines[0].color, tcAlert);

    // A default orator without a link is refused.
    TValidator lonely;
    lonely.ValInf.ID = 12;
    e.Validators().Add(lonely);
    e.SetDefaultOratorInf(lonely.ValInf);
    EXPECT_EQ(e.DefaultOratorID(), 0u);
    PrintQueued();
    EXPECT_EQ(console->Texts().back(), "\r\n<<< NOT SetDefaultOratorInf: " + lonely.ValInf.ToString() + " >>>\r\n");
    EXPECT_EQ(console->lines.back().color, tcError);

    // An accepted one is white-listed, made orator and main link, and the
    // iteration starts again at 0.
    e.SetIDIteration(55);
    const TNodeInf nine = e.Validators().ValidatorOfID(9).ValInf;
    e.SetDefaultOratorInf(nine);
    EXPECT_EQ(e.DefaultOratorID(), 9u);
    EXPECT_EQ(e.OratorID(), 9u);
    EXPECT_EQ(e.IDIteration(), 0u);
    EXPECT_TRUE(e.InIDList(TIDList::White, 9));
    EXPECT_EQ(net->mainClient, links[9]);
    EXPECT_EQ(e.GetDefaultOratorInf().IDIteration, 0u);
}

TEST_F(EngineSending, CheckValidatorTestsEachCondition) {
    // Each failing row differs from a passing one in a single condition, so a wrong result points
    // to the check concerned.
    const struct {
        const char* name;
        uint64_t valID;
        TNodeState state;
        uint64_t walletID;
        bool localHost;
        bool holder;
        bool result;
    } rows[] = {
        {"validator", Self, TNodeState::Validator, Self, true, true, true},
        {"speaker", Self, TNodeState::Speaker, Self, true, true, true},
        {"no id", 0, TNodeState::Validator, Self, true, true, false},
        {"full node", Self, TNodeState::FullNode, Self, true, true, false},
        {"client", Self, TNodeState::Client, Self, true, true, false},
        {"wallet opening", Self, TNodeState::Validator, 0, true, true, false},
        {"local-host settings refused", Self, TNodeState::Validator, Self, false, true, false},
        {"no mining right", Self, TNodeState::Validator, Self, true, false, false},
    };
    for (const auto& row : rows) {
        // All conditions are set again for each row. Node state and wallet id are global and would
        // otherwise keep the value of the row before.
        Engine().SetValID(row.valID);
        NodeState.store(row.state);
        WalletID.store(row.walletID);
        handler->localHost = row.localHost;
        chain->qms = row.holder ? std::vector<uint64_t>{7, Self} : std::vector<uint64_t>{7};
        Engine().GetQMs();
        EXPECT_EQ(Engine().CheckValidator(), row.result) << row.name;
    }
    TConsensusCore2 handlerless(TEngineParts{net, chain, wallet, console, nullptr}, config, TPrivKey{}, TPubKey2{});
    handlerless.GetQMs();
    EXPECT_FALSE(handlerless.CheckValidator());
}

TEST_F(EngineSending, HoldersOfTheMiningRightJoinTheListOnce) {
    TConsensusCore2& e = Engine();
    chain->qms = {Self, 7, 9, 1, 30};
    // The result is the number of validators listed, not the number added: the second call adds
    // nothing and gives 5 again.
    EXPECT_EQ(e.AddValToList(), 5);
    EXPECT_EQ(e.AddValToList(), 5);
    EXPECT_EQ(e.Validators().Count(), 5);
    EXPECT_EQ(e.Validators().PbKOfID(Self), OwnKeys().PbK);
    // A holder can be listed before its public key is known, so users of the key must expect an
    // empty one.
    EXPECT_TRUE(e.Validators().PbKOfID(30).IsEmpty());
}

TEST_F(EngineSending, ConnectToValidatorIntroducesThisNodeOrGivesUp) {
    TConsensusCore2& e = Engine();
    TNodeInf unknown;
    unknown.ID = 77;
    unknown.NetAddr = TNetAddr::FromString("10.0.0.77:7001");
    // Only validators already in the list are dialled; an unknown one gives -1 even with a
    // complete address.
    EXPECT_EQ(e.ConnectToValidator(unknown), -1);
    // Already connected: its index, nothing dialled.
    net->dialled.clear();
    const int32_t index7 = e.Validators().IndexOfID(7);
    EXPECT_EQ(e.ConnectToValidator(e.Validators().ValidatorOfID(7).ValInf), index7);
    EXPECT_TRUE(net->dialled.empty());
    // A link that comes up hears this node's own description.
    links[9]->SetConnected(false);
    auto fresh = std::make_shared<FakeClient>(9);
    // The old link is down and the fake network now holds a new one for id 9, so a successful dial
    // shows up as traffic on the new link.
    net->links[9] = fresh;
    TNodeInf nine = e.Validators().ValidatorOfID(9).ValInf;
    // The record passed in carries another address than the list. It is the one dialled, and the
    // list takes it over while the entry keeps its index.
    nine.NetAddr = TNetAddr::FromString("10.0.0.99:7009");
    EXPECT_EQ(e.ConnectToValidator(nine), e.Validators().IndexOfID(9));
    EXPECT_EQ(net->dialled.back(), "10.0.0.99:7009");
    EXPECT_EQ(fresh->Types(), std::vector<uint16_t>{tpNodeConnect});
    EXPECT_TRUE(Online(9));
    EXPECT_EQ(e.Validators().ValidatorOfID(9).ValInf.NetAddr.ToString(), "10.0.0.99:7009");
    // No link: disabled and black-listed, unless white-listed.
    links[1]->SetConnected(false);
    // Enable is set first, so that finding it false afterwards proves the failed connection
    // cleared it.
    e.Validators().ChangeOfID(1, [](TValidator& v) { v.Enable = true; });
    EXPECT_EQ(e.ConnectToValidator(e.Validators().ValidatorOfID(1).ValInf), -1);
    EXPECT_FALSE(e.Validators().ValidatorOfID(1).Enable);
    EXPECT_TRUE(e.InIDList(TIDList::Black, 1));
    links[7]->SetConnected(false);
    e.AddToIDList(TIDList::White, 7);
    EXPECT_EQ(e.ConnectToValidator(e.Validators().ValidatorOfID(7).ValInf), -1);
    EXPECT_FALSE(e.InIDList(TIDList::Black, 7));
}
