// The handler object: console dispatcher, start check, block check, delayed
// block request, identity proof, node-state check and local-host test.
#include <unistd.h>

#include <thread>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/Messages.h"
#include "HandlerFakes.h"
#include "platform/LineSource.h"
#include "ui/Tools.h"

using namespace handler_test;

namespace {
// Drives one handler object over the fakes of HandlerTest and checks what reaches the UI, the
// chain, the network and the exit status. Console commands enter through HandleCommand and packets
// through HandleReceiveTCPData, while other tests call single methods directly. Tests that need a
// different clock, input or web server destroy the fixture's handler and build another, because
// these parts are handed over at creation. Where the handler works on a thread of its own, a test
// polls the fakes or moves a fake clock. NodeState, WalletID and the exit status are global and
// decide several of the results.
class HandlerCoreTest : public HandlerTest {};
}  // namespace

TEST_F(HandlerCoreTest, ControlCodesAndUnexpectedCommands) {
    struct Row {
        uint8_t code;
        std::vector<std::string> lines;
    };
    // Code 250 is accepted silently and 252 complains about arguments; the other three are codes
    // the console does not handle and share one line.
    const Row rows[] = {
        {250, {}},
        {252, {"Warning: Bad args"}},
        {8, {"System: Unexpected command"}},
        {14, {"System: Unexpected command"}},
        {254, {"System: Unexpected command"}},
    };
    for (const Row& r : rows) {
        // Cleared per row, because the whole list of lines is compared and earlier rows would add
        // theirs.
        ui.lines.clear();
        handler->HandleCommand(r.code, {});
        EXPECT_EQ(ui.Lines(), r.lines) << int(r.code);
    }
    // Kept out of the table because its effect is a shutdown and not a line.
    handler->HandleCommand(251, {});
    EXPECT_EQ(ui.Shutdowns(), std::vector<std::string>{"THandlerCore.DoEndUpdate"});
}

TEST_F(HandlerCoreTest, StartCheckFailureShutsDownAndStillShowsTheStart) {
    config.FServer = true;
    int webStarts = 0;
    // The web server starts only when set; rebuild with it.
    handler.reset();
    THandlerParts parts = HandlerParts(chain, net, nullptr, wallet, ui, config, queue);
    // Counts the call and reports success, as the incremented counter is above zero.
    parts.StartWebServer = [&](uint16_t) { return ++webStarts > 0; };
    handler = THandlerCore::Create(std::move(parts));

    net.startResult = false;
    handler->HandleCommand(255, {});
    // A failed network start requests shutdown with status 1, yet the web server was started once
    // and the start line was shown: the failure does not cut the start short.
    EXPECT_EQ(ui.Shutdowns(), std::vector<std::string>{TranslateText(147, UILanguage)});
    EXPECT_EQ(GetExitStatus(), 1);
    EXPECT_EQ(webStarts, 1);
    EXPECT_TRUE(ui.Shown("System Check: Start Check"));
}

TEST_F(HandlerCoreTest, EscapingExceptionIsShownWithTheCommandCode) {
    // The fake network throws "boom" from Start. HandleCommand must catch it, so the call returns
    // normally and the text appears behind the code.
    net.startThrows = true;
    handler->HandleCommand(255, {});
    EXPECT_EQ(ui.Lines(), std::vector<std::string>{"THandlerCoreHandleCommand  Command: 255 ERROR: boom"});
}

TEST_F(HandlerCoreTest, BlockCheckStartsWhereTheLastPassingCheckEnded) {
    chain.count = 40;
    EXPECT_TRUE(handler->CheckBC());
    chain.count = 90;
    chain.checkResult = false;
    EXPECT_FALSE(handler->CheckBC());
    chain.checkResult = true;
    EXPECT_TRUE(handler->CheckBC());
    // The first pass covers 0 to 40 and moves the start to 40. The failure at 90 leaves it there,
    // so the next call repeats 40 to 90 and only then moves it to 90.
    const std::vector<std::pair<uint64_t, uint64_t>> expected{{0, 40}, {40, 90}, {40, 90}};
    EXPECT_EQ(chain.checks, expected);
    EXPECT_EQ(handler->LastSuccessfulCheckIDBlock(), 90u);
}

TEST_F(HandlerCoreTest, TwoTransfersWithinThirtySecondsStartOneRequestAfterTwentyFiveSeconds) {
    // A fake clock in milliseconds; it is atomic because the handler's waiting thread reads it
    // while the test moves it.
    std::atomic<int64_t> mono{1'000'000};
    handler.reset();
    THandlerTimings t;
    t.MonoNow = [&] { return mono.load(); };
    Make(t);
    chain.count = 77;

    // A validator does not ask for blocks this way: the call returns false and starts no wait.
    NodeState = TNodeState::Validator;
    EXPECT_FALSE(handler->GetNewBlocks());
    NodeState = TNodeState::FullNode;
    EXPECT_TRUE(handler->GetNewBlocks());
    mono += 10'000;
    // Also returns true, but joins the request already waiting; one packet in total is expected
    // below.
    EXPECT_TRUE(handler->GetNewBlocks());
    mono += 14'000;  // 24 s after the first
    // Real time for the waiting thread to look at the fake clock, so that an early send would be
    // caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(net.Up().empty());
    mono += 1'000;  // 25 s
    // Polls for up to 400 x 10 ms, 4 seconds of real time, and stops as soon as the packet is
    // there.
    for (int i = 0; i < 400 && net.Up().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(net.Up().size(), 1u);
    EXPECT_EQ(TPacket::FromBytes(net.Up()[0]), TPacket::CreatePacket(CMD_REQUEST_GET_BLOCK_FROM, uint64_t{77}));
    // 31 s after the first: a new request may start.
    mono += 6'000;
    // The clock has moved 10 + 14 + 1 + 6 = 31 seconds since the first call, so this one lies
    // outside its thirty-second window and begins a new wait.
    EXPECT_TRUE(handler->GetNewBlocks());
    mono += 25'000;
    for (int i = 0; i < 400 && net.Up().size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(net.Up().size(), 2u);
}

TEST_F(HandlerCoreTest, ADestroyedHandlerEndsItsWaitingRequestAtOnce) {
    NodeState = TNodeState::FullNode;
    EXPECT_TRUE(handler->GetNewBlocks());
    const auto before = std::chrono::steady_clock::now();
    handler.reset();
    // The default timings are in use here, so 5 seconds is well below the 25-second wait: the
    // destructor has to wake the thread, not sit the wait out.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_TRUE(net.Up().empty());
}

TEST_F(HandlerCoreTest, IdentityIsProvedOnlyByTheClaimedIDSignedWithItsKey) {
    const TBytes priv = RSAGenPrivateKey();
    // The chain gets only the public half for account 5; the private key stays with the test,
    // which plays the remote node.
    chain.keys[5] = TPublicKey::FromBytes(RSAGetPublicKey(priv));
    // Builds the claimed ID followed by a signature over an ID that may differ, so that the two
    // can be made to disagree.
    const auto body = [&](uint64_t claimed, uint64_t signedID) {
        TBytes b = U64(claimed);
        const TBytes sig = RSAEncrypt(priv, U64(signedID));
        b.insert(b.end(), sig.begin(), sig.end());
        return b;
    };
    EXPECT_EQ(handler->CheckIDInSystem(body(5, 5)), 5u);
    EXPECT_EQ(handler->CheckIDInSystem(body(5, 6)), 0u);   // key 5 signed another ID
    EXPECT_EQ(handler->CheckIDInSystem(body(6, 6)), 0u);   // no account 6
    EXPECT_EQ(handler->CheckIDInSystem(TBytes{5, 0}), 0u);  // short body

    // Type 28 sets the connection's ID only on a proof; nothing is answered.
    Receive(other, CMD_REQUEST_ID_IN_SYSTEM_NO_ANSWER, body(5, 6));
    // The failing proof goes first; after a good one the ID would already be 5 and a wrongly
    // accepted claim would not show.
    EXPECT_EQ(other->GetID(), 0u);
    Receive(other, CMD_REQUEST_ID_IN_SYSTEM_NO_ANSWER, body(5, 5));
    EXPECT_EQ(other->GetID(), 5u);
    EXPECT_TRUE(other->Sent().empty());
}

TEST_F(HandlerCoreTest, InvalidStateWaitsForALineOnlyForTheMainConnection) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The read end of the pipe takes the place of the console, so writing to the other end acts as
    // the operator pressing a key.
    platform::LineSource input(fds[0]);
    handler.reset();
    THandlerParts parts = HandlerParts(chain, net, nullptr, wallet, ui, config, queue);
    parts.Input = &input;
    handler = THandlerCore::Create(std::move(parts));

    NodeState = TNodeState::Invalid;
    // A connection other than the main one is turned away at once, with no wait and no shutdown.
    EXPECT_FALSE(handler->isValid(other.get()));
    EXPECT_TRUE(ui.Shutdowns().empty());

    std::atomic<bool> done{false};
    // isValid blocks until a line arrives, so it needs a thread of its own; the write below
    // releases it and must come before the join.
    std::thread t([&] {
        EXPECT_FALSE(handler->isValid(mainConn.get()));
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done);  // waits for the operator
    EXPECT_TRUE(ui.Shown("System Info: Please touch any key"));
    ASSERT_EQ(write(fds[1], "\n", 1), 1);
    t.join();
    EXPECT_EQ(ui.Shutdowns(), std::vector<std::string>{"NodeState = Invalid"});
    EXPECT_EQ(GetExitStatus(), 1);
    // Reported once: the next packet is skipped at once.
    EXPECT_FALSE(handler->isValid(mainConn.get()));
    EXPECT_EQ(ui.Shutdowns().size(), 1u);
    close(fds[1]);
    close(fds[0]);

    NodeState = TNodeState::FullNode;
    EXPECT_TRUE(handler->isValid(mainConn.get()));
}

TEST_F(HandlerCoreTest, LocalHostSettingsAgree) {
    struct Row {
        std::string upstream, staticIP;
        bool result;
    };
    // The settings agree when both addresses are local or both are not; two different outside
    // addresses are fine. The port, where present, is ignored.
    const Row rows[] = {
        {"127.0.0.1:7000", "127.0.0.1", true},
        {"10.0.0.1:7000", "10.0.0.2", true},
        {"127.0.0.1", "10.0.0.2", false},
        {"10.0.0.1", "127.0.0.1", false},
    };
    for (const Row& r : rows) {
        config.FConnectTo = {r.upstream};
        config.FStaticIP = r.staticIP;
        EXPECT_EQ(handler->CheckLocalHost(), r.result) << r.upstream << " " << r.staticIP;
    }
}

TEST_F(HandlerCoreTest, WithoutAConnectionNothingIsDispatched) {
    handler->HandleReceiveTCPData(nullptr, Wire(CMD_REQUEST_AUTH));
    EXPECT_TRUE(ui.Shown("not Assigned(IClient)"));
    // With no connection to send on, the result is -1 and not a count.
    EXPECT_EQ(handler->SendRequestedBlocks(nullptr, 0), -1);
}

TEST_F(HandlerCoreTest, GUISetThinCalls) {
    // Account 4 is the one miner in the fake chain, so 0 and 5 are both refused.
    chain.miners = {4};
    WalletID = 0;
    EXPECT_FALSE(handler->CheckMiningAccount());
    WalletID = 4;
    EXPECT_TRUE(handler->CheckMiningAccount());
    WalletID = 5;
    EXPECT_FALSE(handler->CheckMiningAccount());
    EXPECT_EQ(handler->TokenIDByText("COIN"), 2u);
    EXPECT_EQ(handler->TokenIDByText("NONE"), 0u);
    wallet.open = true;
    wallet.address = THash::FromBytes(TBytes(32, 3));
    EXPECT_EQ(handler->OpenWalletAddress(), wallet.address.ToString());

    // Replaces the process launch and reports success with a made-up process ID, so Restart starts
    // nothing during the test.
    TTools::SetSpawner([](const std::string&, const std::vector<std::string>&, std::string&) { return pid_t{1}; });
    handler->Restart();
    EXPECT_TRUE(TTools::RestartRequested());
    EXPECT_EQ(ui.Shutdowns(), std::vector<std::string>{"THandlerCore.Restart"});
    EXPECT_TRUE(ExitStatusSet());
    // Zero is also the value of an unset status, hence the separate check that it was set.
    EXPECT_EQ(GetExitStatus(), 0);
    // The spawner is static and would stay in force for later tests.
    TTools::SetSpawner({});
}

TEST(HandlerPacketView, ReadsAsThePacketReaderDoes) {
    const TBytes inputs[] = {
        {},
        {1, 2, 3},
        Wire(CMD_REQUEST_AUTH),
        Wire(CMD_RESPONSE_COUNT_BLOCK, U64(9)),
        [] {
            TBytes b = Wire(CMD_REQUEST_NEW_TRANSFER, TBytes(10, 4));
            b.push_back(7);  // a byte after the body
            return b;
        }(),
        [] {
            TBytes b = Wire(CMD_REQUEST_NEW_TRANSFER, TBytes(10, 4));
            b.pop_back();  // the size names more than follows
            return b;
        }(),
        TBytes{5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1},
    };
    // The last input claims a body of 2^64 - 1 bytes with one byte following; adding the header
    // length to that size would wrap round to a small number.
    for (const TBytes& in : inputs) {
        TByteView body;
        TBytes marker;
        // TPacket::FromBytes is the reference, so for broken input too the view must report the
        // same type and the same body.
        const TPacket p = TPacket::FromBytes(in);
        EXPECT_EQ(THandlerCore::ReadPacketView(in, body, marker), p.PacketType) << in.size();
        EXPECT_EQ(TBytes(body.begin(), body.end()), p.PacketBody) << in.size();
    }
}

TEST_F(HandlerCoreTest, ReceiveLinesReachTheHandlerLogInOrderBeforeItCloses) {
    for (int i = 0; i < 50; ++i) Receive(other, CMD_REQUEST_HEART_BEAT);
    // Taken now, because the handler is gone by the time the file is read.
    const std::string file = handler->Log().LogsPath();
    // Destroying the handler gets the remaining lines written; reading earlier could miss the last
    // ones.
    handler.reset();
    const std::string text = ReadFileText(file);
    size_t at = 0;
    for (int i = 1; i <= 50; ++i) {
        const std::string n = std::to_string(i);
        // Size 9 is a packet without a body: one type byte and eight length bytes. The search
        // starts at the previous match, so a line out of order is not found.
        const size_t first = text.find("[Message: Count: " + n + " Size: 9 ID: 0 GetIP: 10.0.0.9:7001]", at);
        ASSERT_NE(first, std::string::npos) << i;
        const size_t next = text.find("[Message: [CntRcv: " + n + "]  PacketType: CMD_REQUEST_HEART_BEAT]", first);
        ASSERT_NE(next, std::string::npos) << i;
        at = next;
    }
}

TEST(ExitStatus, FirstReasonWins) {
    ResetExitStatus();
    EXPECT_EQ(GetExitStatus(), 0);
    EXPECT_TRUE(SetExitStatus(TExitStatus::RestartRecovers));
    // The second reason is refused and reported as such, leaving the 2 of the first.
    EXPECT_FALSE(SetExitStatus(TExitStatus::UserEnded));
    EXPECT_EQ(GetExitStatus(), 2);
    ResetExitStatus();
    EXPECT_TRUE(SetExitStatus(TExitStatus::UserEnded));
    // UserEnded has the value 0, the same as no reason at all, yet it still blocks a later one:
    // being set is tracked apart from the number.
    EXPECT_FALSE(SetExitStatus(TExitStatus::OperatorNeeded));
    EXPECT_EQ(GetExitStatus(), 0);
    ResetExitStatus();
}
