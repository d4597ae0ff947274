// Console commands that open wallets and answer questions: each refusal in
// its order, the opened wallet's account, and nothing sent upstream.
#include "handler/CommandsFixture.h"

using namespace commands_test;

namespace {
struct WalletCommandsTest : CommandsTest {};
}  // namespace

// The rows share one fixture and run in order, so each starts from the wallet state the previous
// one left. The five refusals come first because they expect no open wallet; moved below a
// successful row they would find one.
TEST_F(WalletCommandsTest, OpenWalletRefusalsInOrderAndTheOpenedAccount) {
    struct Row {
        const char* name;
        TStrings args;
        std::string line;
        // Kept apart from open, since the two can differ: the unregistered wallet does become the
        // current one, yet has no account, so its id stays NoWalletID.
        uint64_t walletID;
        bool open;
    };
    // The rows show the order of the checks: number of arguments, then the keys, then the
    // password. Six arguments get the same text as two. A quote in a key is doubled in the
    // message, and blanks around a key are ignored.
    const Row rows[] = {
        {"password missing", {"wa", addr1}, "In Command 'openwallet' too few parameters, try again", NoWalletID, false},
        {"extra pair", {"wa", addr1, "p", kPass1, "x", "y"}, "In Command 'openwallet' too few parameters, try again",
         NoWalletID, false},
        {"keys swapped", {"p", kPass1, "wa", addr1}, "In Command 'openwallet' incorrect parametr 'p' , try again",
         NoWalletID, false},
        {"quote doubled", {"wa", addr1, "it's", kPass1}, "In Command 'openwallet' incorrect parametr 'it''s', try again",
         NoWalletID, false},
        {"wrong password", {"wa", addr1, "p", "nope"}, "Incorrect password for wallet: " + addr1, NoWalletID, false},
        {"not registered", {"wa", addr3, "p", kPass3}, "In Command 'openwallet' incorrect parametr 'p', try again",
         NoWalletID, true},
        {"opened", {"wa", addr2, "p", kPass2}, "Wallet " + addr2 + " successful open", a2, true},
        {"blanks around the key", {"wa", addr1, " p ", kPass1}, "Wallet " + addr1 + " successful open", a1, true},
    };
    for (const Row& r : rows) {
        Console(1, r.args);
        EXPECT_EQ(Lines(), std::vector<std::string>{r.line}) << r.name;
        EXPECT_EQ(WalletID.load(), r.walletID) << r.name;
        EXPECT_EQ(!wallets->CurrentWallet().IsEmpty(), r.open) << r.name;
    }
    // Checked once after the loop, so it covers all eight rows.
    EXPECT_TRUE(Sent().empty());
}

TEST_F(WalletCommandsTest, IdentityListBalancesAndTheInertWords) {
    Console(5, {});
    EXPECT_EQ(Lines(), std::vector<std::string>{"System: Sorry, but you dont open wallet"});
    Console(2, {});
    EXPECT_EQ(Lines(), std::vector<std::string>{wallets->GetWallets()});
    EXPECT_NE(wallets->GetWallets().find(addr1 + "\r\n"), std::string::npos);

    // A symbol of all 5 bytes: a longer text names no token, not this one.
    const uint64_t silver = Token("SILVR", 2);
    Transfer(genesis, a1, silver, 700);
    OpenConsole();
    struct Row {
        uint8_t code;
        TStrings args;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {5, {}, {addr1}},
        {6, {"t", "tvrc"}, {"System: Your TVRC token balance is 20000"}},
        {6, {"x", "gold"}, {"System: Your GOLD token balance is 5.5"}},
        {6, {"t", "all"}, {"System: Your tokens balance is \r\n" + facade().TryGetBalanceAllString(KnownWallet(0).GetAddress())}},
        {6, {"t", "ALL"}, {"System: Your ALL token balance is "}},
        {6, {"t", "silvr"}, {"System: Your SILVR token balance is 7"}},
        {6, {"t", "silvrx"}, {"System: Your SILVRX token balance is "}},
        {6, {}, {"System: Bad Args"}},
        {11, {"p", "x"}, {"Warning: Bad args"}},
        {12, {"p", "secret"}, {"System ifno: Sep password wallet"}},
        {12, {"p"}, {"System ifno: Sep password wallet", "System ifno: Must be 1 keys and 1 params"}},
        {12, {"x", "secret"}, {"System ifno: Sep password wallet", "System ifno: Bad 1 key, must be '-p'"}},
        {253, {}, {"System: Unexpected command"}},
    };
    for (const Row& r : rows) {
        Console(r.code, r.args);
        EXPECT_EQ(Lines(), r.lines) << int(r.code);
    }
    EXPECT_TRUE(Sent().empty());
}

TEST_F(WalletCommandsTest, CheckBCRunsTheBlockCheck) {
    Console(9, {});
    // The command itself prints nothing; the one check recorded by the fake chain is the sign that
    // it ran.
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(chain.checks.size(), 1u);
}

TEST_F(WalletCommandsTest, MiningRunOnlyForTheInitialSpeaker) {
    // ProgramArgs outlives the test, so it is put back before the end.
    const TStrings saved = ProgramArgs;
    ProgramArgs = {"init"};
    NodeState = TNodeState::Speaker;
    OpenConsole();
    Console(253, {});
    EXPECT_EQ(Lines(), std::vector<std::string>{"System: DoMining accepted"});
    ProgramArgs = saved;
    // The state is still Speaker here; taking away the "init" argument is enough to make the same
    // command unknown.
    Console(253, {});
    EXPECT_EQ(Lines(), std::vector<std::string>{"System: Unexpected command"});
}
