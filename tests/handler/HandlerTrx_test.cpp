// Transaction intake and answers, the cache exchange, identity answers and
// consensus frames, by node state and connection.
#include "HandlerFakes.h"

using namespace handler_test;

namespace {
class Trx : public HandlerTest {};
// Order matters here: the first test pairs entry i with kinds[i], so a code added in the middle
// needs its kind at the same place there. The relay test sends the whole list and expects one
// frame upstream, so CMD_REQUEST_NEW_TRANSFER must stay in it exactly once.
constexpr uint8_t kRequests[] = {CMD_REQUEST_NEW_CC,      CMD_REQUEST_NEW_TOKEN,
                                 CMD_REQUEST_NEW_TRANSFER, CMD_REQUEST_NEW_OWNER_MINING,
                                 CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION, CMD_REQUEST_NEW_SERVICE,
                                 CMD_REQUEST_SERVICE_DATA};
}  // namespace

// Runs 28 rounds: two states, two verdicts and seven requests. The fake chain's intake result is
// the verdict, and the sender must get that verdict back as a one-byte answer.
TEST_F(Trx, SpeakersAndValidatorsTakeRequestsAndAnswerWithTheFlag) {
    // Kind expected for the request at the same index in kRequests.
    const TTypesChain kinds[] = {TTypesChain::Accounts, TTypesChain::Tokens,      TTypesChain::Transfers,
                                 TTypesChain::Mining,   TTypesChain::Commissions, TTypesChain::Service,
                                 TTypesChain::ServiceResult};
    for (const TNodeState state : {TNodeState::Speaker, TNodeState::Validator}) {
        for (const bool verdict : {true, false}) {
            NodeState = state;
            chain.intakeResult = verdict;
            for (size_t i = 0; i < std::size(kRequests); ++i) {
                // Both recorders are emptied before each request, so a size of 1 below means this
                // request alone caused one intake and one answer.
                chain.intake.clear();
                other->ClearSent();
                // The first body byte is the index, so a body left over from the previous request
                // would not match.
                Receive(other, kRequests[i], TBytes{static_cast<uint8_t>(i), 1, 2});
                ASSERT_EQ(chain.intake.size(), 1u);
                EXPECT_EQ(chain.intake[0].first, kinds[i]);
                EXPECT_EQ(chain.intake[0].second, (TBytes{static_cast<uint8_t>(i), 1, 2}));
                const auto sent = other->Sent();
                ASSERT_EQ(sent.size(), 1u);
                // Relies on each answer code being its request's code plus one. A new request
                // whose answer is numbered otherwise needs a table of its own.
                EXPECT_EQ(sent[0].PacketType, kRequests[i] + 1);
                EXPECT_EQ(sent[0].PacketBody, TBytes{static_cast<uint8_t>(verdict)});
            }
        }
    }
    // Checked after all the rounds: the FALSE line stems from a round with verdict false and the
    // GOOD line from one with verdict true, so the log has to keep lines from earlier rounds.
    EXPECT_TRUE(other->Logged("CMD_REQUEST_NEW_CC: CMD_RESPONSE_NEW_CC - FALSE"));
    EXPECT_TRUE(other->Logged("CMD_REQUEST_NEW_TRANSFER: CMD_RESPONSE_NEW_TRANSFER - GOOD"));
}

// Turning the log off may change nothing but the log: the transfer is still answered, as SentTypes
// shows, while no line is recorded.
TEST_F(Trx, AConnectionWhoseLogWritesNothingGetsNoLines) {
    NodeState = TNodeState::Validator;
    other->logging = false;
    Receive(other, CMD_REQUEST_NEW_TRANSFER, TBytes(104, 5));
    ASSERT_EQ(other->SentTypes(), std::vector<uint8_t>{CMD_RESPONSE_NEW_TRANSFER});
    EXPECT_TRUE(other->Logs().empty());
}

// Sends ten frames per state, of which one may go up. Six of the seven request types are held back
// although their bodies have the right size for a transfer; a transfer body must be 104 bytes long
// and must not come from the main connection.
TEST_F(Trx, OtherNodesRelayOnlyWholeTransfersFromBelow) {
    for (const TNodeState state : {TNodeState::FullNode, TNodeState::Client}) {
        NodeState = state;
        // Cleared per state, so that the Client round cannot pass on the frame relayed in the
        // FullNode round.
        net.up.clear();
        for (uint8_t type : kRequests) Receive(other, type, TBytes(104, 5));
        // One byte short, one byte long, then the right length from the main connection: the three
        // near misses around the transfer that is relayed.
        Receive(other, CMD_REQUEST_NEW_TRANSFER, TBytes(103, 5));
        Receive(other, CMD_REQUEST_NEW_TRANSFER, TBytes(105, 5));
        Receive(mainConn, CMD_REQUEST_NEW_TRANSFER, TBytes(104, 5));
        ASSERT_EQ(net.Up().size(), 1u);
        // The relayed frame carries the same command and the same 104 bytes. The node neither
        // takes the transfer into its own chain nor answers the sender; the checks below hold it
        // to that.
        EXPECT_EQ(net.Up()[0], Wire(CMD_REQUEST_NEW_TRANSFER, TBytes(104, 5)));
        EXPECT_TRUE(chain.intake.empty());
        EXPECT_TRUE(other->Sent().empty());
        EXPECT_TRUE(mainConn->Sent().empty());
    }
    // Invalid: the token requests need a valid state; from another connection
    // they are dropped without waiting.
    NodeState = TNodeState::Invalid;
    Receive(other, CMD_REQUEST_NEW_TOKEN, TBytes(134, 1));
    EXPECT_TRUE(ui.Shutdowns().empty());
}

// Each row feeds a one-byte answer from the main connection and compares everything shown to the
// user. Flag 1 means accepted; 0 and 2 both give the refusal, so the flag is not a plain zero or
// non-zero test.
TEST_F(Trx, AnswersToOwnTransactions) {
    struct Row {
        uint8_t type;
        uint8_t flag;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {CMD_RESPONSE_NEW_TRANSFER, 1, {"System: Ok. Your Transfer accepted. Wait for confirmation "}},
        {CMD_RESPONSE_NEW_TRANSFER, 2, {"System: Bad. Your Transfer not accepted.", "System: Please, try again later."}},
        {CMD_RESPONSE_NEW_TOKEN, 0, {"System: Bad. Your Token not accepted.", "System: Please, try again later."}},
        {CMD_RESPONSE_NEW_OWNER_MINING, 1, {"System: Ok. Your Transfer on Buy QM accepted. Wait for confirmation "}},
        {CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION, 1,
         {"System: Ok. Your Transfer on Create Token accepted. Wait for confirmation "}},
        {CMD_RESPONSE_NEW_SERVICE, 1, {"System: Ok. Your service accepted! Wait for confirmation."}},
        {CMD_RESPONSE_SERVICE_DATA, 0, {"System: Bad. Your data not accepted.", "System: Please, try again later."}},
    };
    NodeState = TNodeState::FullNode;
    for (const Row& r : rows) {
        // Lines compares the whole output, so lines from the previous row have to go first.
        ui.lines.clear();
        Receive(mainConn, r.type, TBytes{r.flag});
        EXPECT_EQ(ui.Lines(), r.lines) << int(r.type) << " " << int(r.flag);
    }
    // The log texts differ from command to command, down to the number of blanks, and are matched
    // as they stand.
    EXPECT_TRUE(mainConn->Logged("CMD_RESPONSE_NEW_TRANSFER: - BAD"));
    EXPECT_TRUE(mainConn->Logged("CMD_RESPONSE_NEW_TOKEN:  - BAD TRX"));
}

// The answer holds a flag and no account, so the handler has to match answers to noted
// registrations by order: the first answer belongs to the oldest one, and is used up by it.
TEST_F(Trx, AcceptedRegistrationOfAnAccountShowsAddressAndWordsAtOnce) {
    NodeState = TNodeState::FullNode;
    const THash first = THash::FromBytes(TBytes(32, 1));
    const THash second = THash::FromBytes(TBytes(32, 2));
    // The words begin with a blank because they are appended directly to the sentence shown to the
    // user, giving "him. a b".
    handler->NoteRegistration(first, " a b");
    handler->NoteRegistration(second, " c d");
    // Puts the first account into the fake chain before its answer arrives, which is the case
    // where address and words are expected without a further wait.
    chain.accounts[first.ToString()] = 4;
    Receive(mainConn, CMD_RESPONSE_NEW_CC, TBytes{1});
    EXPECT_EQ(ui.Lines(), (std::vector<std::string>{"System: Ok. Your Wallet " + first.ToString() + " accepted.",
                                                    "System: Your 47 words. Please Save him. a b"}));
    // The second answer is the second registration's; a refusal names it.
    ui.lines.clear();
    Receive(mainConn, CMD_RESPONSE_NEW_CC, TBytes{0});
    EXPECT_EQ(ui.Lines(), (std::vector<std::string>{"System: Bad. Your Wallet" + second.ToString() + " not accepted.",
                                                    "System: Please, try again later."}));
    EXPECT_TRUE(mainConn->Logged("CMD_RESPONSE_NEW_CC: " + first.ToString() + " - GOOD"));
}

// A full node leaves the request unanswered. A validator sends its cached bytes once, and handing
// them out empties the cache, so the second request yields no frame.
TEST_F(Trx, CacheExchangeBetweenValidators) {
    chain.cache = {9, 9};
    NodeState = TNodeState::FullNode;
    Receive(mainConn, CMD_REQUEST_GET_CACHE);
    EXPECT_TRUE(mainConn->Sent().empty());
    NodeState = TNodeState::Validator;
    Receive(mainConn, CMD_REQUEST_GET_CACHE);
    Receive(mainConn, CMD_REQUEST_GET_CACHE);  // caches now empty: nothing sent
    const auto sent = mainConn->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].PacketBody, (TBytes{9, 9}));

    // An empty answer must not reach the chain; the two bytes that follow must arrive unchanged.
    Receive(mainConn, CMD_RESPONSE_GET_CACHE, TBytes{});
    EXPECT_TRUE(chain.cacheIn.empty());
    Receive(mainConn, CMD_RESPONSE_GET_CACHE, TBytes{4, 5});
    EXPECT_EQ(chain.cacheIn, (TBytes{4, 5}));
}

// A non-zero identity is stored on the connection and leaves the state alone. Zero turns the
// validator into a full node. Both answers are followed by a request for the validators, hence two
// of them at the end.
TEST_F(Trx, IdentityAnswerOnAValidator) {
    NodeState = TNodeState::Validator;
    Receive(mainConn, CMD_RESPONSE_ID_IN_SYSTEM, U64(33));
    EXPECT_EQ(mainConn->GetID(), 33u);
    EXPECT_EQ(NodeState.load(), TNodeState::Validator);
    Receive(mainConn, CMD_RESPONSE_ID_IN_SYSTEM, U64(0));
    EXPECT_EQ(NodeState.load(), TNodeState::FullNode);
    EXPECT_EQ(mainConn->SentTypes(), (std::vector<uint8_t>{CMD_REQUEST_GET_VALIDATORS, CMD_REQUEST_GET_VALIDATORS}));
}

TEST_F(Trx, ConsensusFramesReachOnlyAnActiveEngine) {
    NodeState = TNodeState::Validator;
    // The counter is a uint8_t, so this loop ends only as long as TP_VALIDATOR_LAST is below 255.
    for (uint8_t type = TP_VALIDATOR; type <= TP_VALIDATOR_LAST; ++type) Receive(other, type, TBytes{type});
    EXPECT_TRUE(engine.frames.empty());
    engine.active = true;
    Receive(other, 43, TBytes{1, 2});
    Receive(other, 47, TBytes{1, 2});
    // Two frames were sent with the engine active and one is expected in it, as the bare body
    // without its type byte.
    EXPECT_EQ(engine.frames, std::vector<TBytes>{(TBytes{1, 2})});
    EXPECT_TRUE(other->Logged("TP_VALIDATOR .. TP_VALIDATOR_OFF "));
}
