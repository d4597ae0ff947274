// The system check over the main connection: authentication, version, block
// counts and error reports; packets from another connection that only the
// main connection may send.
#include "AppCore/Meta.h"
#include "HandlerFakes.h"

using namespace handler_test;

namespace {
// Feeds packets of the system check to the handler and compares the answers, node state, exit
// status and shown lines. The chain of answers runs from authentication to version to block count,
// and each accepted step sends the next request. The block count answer then decides between
// asking for blocks, opening the wallet or ending the node. The same handler also plays the
// serving side for other connections. NodeState, WalletID and the exit status are shared globals,
// so loops over rows put back the ones they depend on.
class SystemCheck : public HandlerTest {};
}  // namespace

TEST_F(SystemCheck, AuthenticationRequestIsJudgedByTheLowSizeByte) {
    Receive(other, CMD_REQUEST_AUTH);
    TBytes big = Wire(CMD_REQUEST_AUTH, TBytes(256, 7));  // size 256: low byte 0
    handler->HandleReceiveTCPData(other, big);
    Receive(other, CMD_REQUEST_AUTH, TBytes(3, 0));
    // The three bodies have 0, 256 and 3 bytes, so their low size bytes are 0, 0 and 3. Only the
    // last one is refused, and the 256 byte body passes although it is not empty.
    EXPECT_EQ(other->SentTypes(),
              (std::vector<uint8_t>{CMD_RESPONSE_AUTH_OK, CMD_RESPONSE_AUTH_OK, CMD_RESPONSE_AUTH_BAD}));
}

TEST_F(SystemCheck, AuthAndVersionFromTheMainConnectionLeadToTheCountRequest) {
    config.SetNodeState(TNodeState::FullNode);
    Receive(mainConn, CMD_RESPONSE_AUTH_OK);
    EXPECT_EQ(NodeState.load(), TNodeState::FullNode);
    Receive(mainConn, CMD_RESPONSE_VERSION, GetVersionBytes());
    // Each accepted answer sends one request: the authentication answer asks for the version, and
    // the matching version asks for the block count.
    EXPECT_EQ(mainConn->SentTypes(), (std::vector<uint8_t>{CMD_REQUEST_VERSION, CMD_REQUEST_COUNT_BLOCK}));
    EXPECT_TRUE(ui.Shown("System Check: Congratulations, you have the latest version - " + GetVersion()));
}

TEST_F(SystemCheck, RefusalsEndTheNodeForTheOperator) {
    struct Row {
        uint8_t type;
        TBytes body;
        std::string shutdown;
    };
    TBytes otherVersion = GetVersionBytes();
    // Flipping one bit keeps the length valid, so the row fails on the content of the version and
    // not on its size.
    otherVersion[6] ^= 1;  // the build number takes part
    const Row rows[] = {
        {CMD_RESPONSE_AUTH_BAD, {},
         "System Check: You have a bad protocol of the node. Please download the correct application. Please press the "
         "key"},
        {CMD_RESPONSE_VERSION, otherVersion, "System Check: Bad Version"},
    };
    for (const Row& r : rows) {
        // Both rows expect status 1, so without this reset the second could pass on the status
        // left by the first.
        ResetExitStatus();
        ui.shutdowns.clear();
        NodeState = r.type == CMD_RESPONSE_VERSION ? TNodeState::FullNode : TNodeState::Invalid;
        Receive(mainConn, r.type, r.body);
        EXPECT_EQ(ui.Shutdowns(), std::vector<std::string>{r.shutdown});
        EXPECT_EQ(GetExitStatus(), 1);
    }
    // A version body of another length is only logged.
    ui.shutdowns.clear();
    Receive(mainConn, CMD_RESPONSE_VERSION, TBytes{2, 0});
    EXPECT_TRUE(ui.Shutdowns().empty());
    EXPECT_TRUE(mainConn->Logged("Bad size packet"));
}

TEST_F(SystemCheck, CountAnswerAgainstTheOwnCount) {
    struct Row {
        const char* name;
        uint64_t L, R;
        bool checkPasses;
        int exitStatus;  // -1: none
        int corrupted;
        std::vector<uint8_t> sent;
        std::string shown;
    };
    // L is the own count and R the one received. Equal counts still end the node with status 2
    // when the chain check fails. An upstream that is behind does the same even though the check
    // would pass. Only the row with 50 of 80 blocks sends a request.
    const Row rows[] = {
        {"equal", 50, 50, true, -1, 0, {}, "System: Node State - "},
        {"equal, check fails", 50, 50, false, 2, 1, {}, "System: Congratulations, you have all blocks: 50"},
        {"upstream ahead", 50, 80, true, -1, 0, {CMD_REQUEST_GET_BLOCK_FROM},
         "System: Sorry, but you have't the latest block. You have 50 of 80"},
        {"upstream behind", 80, 50, true, 2, 1, {}, "System Check: End Check"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ResetExitStatus();
        ui.lines.clear();
        ui.shutdowns.clear();
        mainConn->ClearSent();
        chain.corrupted = 0;
        NodeState = TNodeState::FullNode;
        chain.count = r.L;
        chain.checkResult = r.checkPasses;
        // A new handler for each row keeps state held inside the old one from reaching the next
        // case.
        handler.reset();
        Make();
        Receive(mainConn, CMD_RESPONSE_COUNT_BLOCK, U64(r.R));
        EXPECT_EQ(mainConn->SentTypes(), r.sent);
        EXPECT_EQ(chain.corrupted, r.corrupted);
        EXPECT_EQ(ExitStatusSet() ? GetExitStatus() : -1, r.exitStatus);
        EXPECT_TRUE(ui.Shown(r.shown));
        // A shutdown text must appear exactly in the rows that expect an exit status.
        EXPECT_EQ(ui.Shutdowns().empty(), r.exitStatus == -1);
        if (r.sent.size() == 1) {
            // The block request carries the own count, 50 in the row that is behind, and not the
            // next number, 51.
            EXPECT_EQ(mainConn->Sent()[0].PacketBody, U64(r.L));
        }
    }
}

TEST_F(SystemCheck, EqualCountsOpenTheWalletAndActivateAValidator) {
    const THash address = THash::FromBytes(TBytes(32, 9));
    config.FWalletName = address.ToString();
    config.FStaticIP = "10.0.0.2";
    // The account is stored under the same text as the configured wallet name. That lookup gives
    // ID 12, which must then reach both WalletID and the engine.
    chain.accounts[address.ToString()] = 12;
    chain.count = 10;
    config.FServer = true;
    NodeState = TNodeState::Validator;
    Receive(mainConn, CMD_RESPONSE_COUNT_BLOCK, U64(10));
    EXPECT_EQ(WalletID.load(), 12u);
    EXPECT_EQ(NodeState.load(), TNodeState::Validator);
    EXPECT_TRUE(engine.active);
    EXPECT_EQ(engine.valID, 12u);
    EXPECT_EQ(engine.ip, "10.0.0.2");
    EXPECT_EQ(refreshStarts, 1);
    EXPECT_TRUE(ui.Shown("System: Node have active wallet - " + address.ToString()));
    EXPECT_EQ(ui.Lines().back(), GetCommandPrompt(TLanguages::English));
    // A second round starts no second refresh thread.
    Receive(mainConn, CMD_RESPONSE_COUNT_BLOCK, U64(10));
    EXPECT_EQ(refreshStarts, 1);

    // An unregistered wallet is closed and the node becomes a full node.
    chain.accounts.clear();
    Receive(mainConn, CMD_RESPONSE_COUNT_BLOCK, U64(10));
    EXPECT_EQ(NodeState.load(), TNodeState::FullNode);
    EXPECT_FALSE(wallet.open);
    EXPECT_TRUE(ui.Shown("System: Node have not active wallet"));
}

TEST_F(SystemCheck, MainOnlyTypesFromAnotherConnectionAreIgnored) {
    const uint8_t types[] = {CMD_RESPONSE_AUTH_OK,        CMD_RESPONSE_AUTH_BAD,     CMD_RESPONSE_VERSION,
                             CMD_RESPONSE_COUNT_BLOCK,    CMD_RESPONSE_GET_BLOCK_FROM, CMD_RESPONSE_NEW_CC,
                             CMD_RESPONSE_NEW_TRANSFER,   CMD_RESPONSE_GET_NEW_BLOCKS, CMD_REQUEST_GET_CACHE,
                             CMD_RESPONSE_GET_CACHE,      CMD_RESPONSE_ID_IN_SYSTEM, CMD_ERROR};
    // The config holds a state other than Invalid, so an authentication answer that was wrongly
    // accepted could show as a changed NodeState in the Invalid pass.
    config.SetNodeState(TNodeState::Validator);
    chain.cache = {1, 2, 3};
    for (const TNodeState state : {TNodeState::Invalid, TNodeState::Validator}) {
        for (uint8_t type : types) {
            NodeState = state;
            // The bodies are well formed: the own version, a known error code, or an eight byte
            // zero. A packet is therefore ignored because of its connection and not because of a
            // bad body.
            TBytes body = type == CMD_RESPONSE_VERSION ? GetVersionBytes() : U64(type == CMD_ERROR ? 255000 : 0);
            Receive(other, type, body);
            EXPECT_EQ(NodeState.load(), state) << int(type);
            EXPECT_TRUE(other->Sent().empty()) << int(type);
        }
    }
    EXPECT_TRUE(ui.Shutdowns().empty());
    EXPECT_FALSE(ExitStatusSet());
    EXPECT_EQ(chain.cache, (TBytes{1, 2, 3}));
}

TEST_F(SystemCheck, ErrorReportsFromTheMainConnection) {
    struct Row {
        uint64_t code;
        std::string shown;
    };
    // The code is cut to its low 32 bits, so 2^32 + 255000 is reported as 255000. Codes without a
    // text of their own, such as 7, get the bad packet text.
    const Row rows[] = {
        {255255, "IDNode: 0 System Info: Error #255255. <<< Bad packet >>>"},
        {255255255, "IDNode: 0 System Info: Error #255255255. <<< Bad packet >>>"},
        {7, "IDNode: 0 System Info: Error #7. <<< Bad packet >>>"},
        {(uint64_t{1} << 32) + 255000, "IDNode: 0 System Info: Error #255000. (You have closed 30000 port)"},
    };
    for (const Row& r : rows) {
        NodeState = TNodeState::Validator;
        wallet.open = true;
        Receive(mainConn, CMD_ERROR, U64(r.code));
        EXPECT_TRUE(ui.Shown(r.shown)) << r.code;
    }
    // These checks stand after the loop and see the effect of the last row, code 255000, because
    // each turn sets Validator and an open wallet again.
    EXPECT_EQ(NodeState.load(), TNodeState::FullNode);
    EXPECT_FALSE(wallet.open);
    // A malformed packet arrives as the reader's marker.
    ui.lines.clear();
    handler->HandleReceiveTCPData(mainConn, TBytes{1, 2, 3});
    EXPECT_TRUE(ui.Shown("Error #255255."));
}

TEST_F(SystemCheck, ShortNumberBodiesAreDropped) {
    NodeState = TNodeState::FullNode;
    // Each of these types needs an eight byte number. With three bytes the handler must neither
    // answer, nor read blocks, nor finish the check.
    for (uint8_t type : {CMD_RESPONSE_COUNT_BLOCK, CMD_REQUEST_GET_BLOCK_FROM, CMD_REQUEST_GET_BLOCK_V2, CMD_ERROR})
        Receive(mainConn, type, TBytes{1, 2, 3});
    Receive(other, CMD_RESPONSE_ID_IN_SYSTEM, TBytes{1});
    EXPECT_TRUE(mainConn->Sent().empty());
    EXPECT_TRUE(chain.intervals.empty());
    EXPECT_FALSE(ui.Shown("End Check"));
    EXPECT_TRUE(mainConn->Logged("8 needed"));
}

TEST_F(SystemCheck, ServerSideAnswers) {
    chain.count = 1200;
    Receive(other, CMD_REQUEST_VERSION);
    Receive(other, CMD_REQUEST_COUNT_BLOCK, U64(3));
    Receive(other, CMD_REQUEST_HEART_BEAT, TPacket::HeartBeat().PacketBody);
    Receive(other, CMD_REQUEST_GET_BLOCK_V2, U64(100));
    Receive(other, CMD_REQUEST_GET_BLOCK_V2, U64(1201));
    const auto sent = other->Sent();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].PacketBody, GetVersionBytes());
    // The 3 in the request has no effect on the answer, which is the own count.
    EXPECT_EQ(sent[1].PacketBody, U64(1200));
    EXPECT_EQ(sent[2].PacketType, CMD_RESPONSE_HEART_BEAT);
    EXPECT_EQ(sent[3].PacketType, CMD_RESPONSE_GET_NEW_BLOCKS);
    // A start of 1201 with 1200 blocks still gets an answer, but an empty one, and no interval is
    // read for it.
    EXPECT_TRUE(sent[4].PacketBody.empty());  // beyond the own count
    // At most one batch from the first number asked for.
    EXPECT_EQ(chain.intervals, (std::vector<std::pair<uint64_t, uint64_t>>{{100, 600}}));
}
