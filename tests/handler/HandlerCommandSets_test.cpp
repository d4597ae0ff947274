// The GUI and web command sets: their answers, the web set's own wallet
// slot (the node's open wallet and WalletID never change through it), the
// seed-word answers, the balance rows and the codes that answer nothing.
#include <filesystem>

#include "AppCore/Messages.h"
#include "handler/CommandsFixture.h"

using namespace commands_test;

namespace {

// Runs numbered commands through the web and GUI sets and compares the rows of strings they
// answer. The two sets work on different wallets: the GUI set on the node's open wallet and its
// account in WalletID, the web set on a slot of its own. A test therefore opens the wallet it
// needs first, with OpenConsole or with code 1, and then sends the command under test. What goes
// to the network is read back with Sent, which empties its list, so a later call shows just the
// packets since the previous one.
struct CommandSetsTest : CommandsTest {
    using Answers = std::vector<TStrings>;
    // The node's wallet as the console left it.
    void ExpectNodeWallet(const THash& address, uint64_t id, const char* step) {
        // The open wallet and the global account ID are separate state, so both are compared; the
        // step text tells which of a test's many calls failed.
        EXPECT_EQ(wallets->CurrentWallet().GetAddress(), address) << step;
        EXPECT_EQ(WalletID.load(), id) << step;
    }
};

// Writes each token ID followed by its raw amount, back to back with no count in front, which is
// the form FormatBalances takes.
TBytes Pairs(std::initializer_list<std::pair<uint64_t, uint64_t>> pairs) {
    ByteWriter w;
    for (const auto& [id, raw] : pairs) w(id, raw);
    return w.Take();
}

}  // namespace

TEST_F(CommandSetsTest, FormatBalancesRows) {
    THandlerCommands& c = handler->Commands();
    // Symbols of held tokens are read through the facade, so the expected rows follow the stored
    // text; the row added for a missing coin is compared with the literal name.
    const std::string tvrcText = facade().TryGetTokenSymbol(tvrc).ToString();
    const std::string goldText = facade().TryGetTokenSymbol(gold).ToString();
    struct Row {
        uint64_t raw;
        std::string text;
    };
    // The coin has 8 decimals, so 150000000 / 10^8 gives 1.5. Trailing zeros and a bare point are
    // dropped, while 5 keeps its leading zeros.
    for (const Row& r : {Row{150000000, "1.5"}, Row{100000000, "1"}, Row{0, "0"}, Row{5, "0.00000005"}})
        EXPECT_EQ(c.FormatBalances(Pairs({{tvrc, r.raw}})), (TStrings{tvrcText, r.text, "8"})) << r.raw;
    // Without the coin a zero coin row comes first.
    EXPECT_EQ(c.FormatBalances(Pairs({{gold, 550}})), (TStrings{"TVRC", "0", "8", goldText, "5.5", "2"}));
    // Index 4 is the amount in the second row, after the three strings of the coin row.
    // 18446744073709551615 with 2 decimals must keep its last digits, which a detour through
    // double would round away.
    EXPECT_EQ(c.FormatBalances(Pairs({{gold, UINT64_MAX}}))[4], "184467440737095516.15");
}

TEST_F(CommandSetsTest, BalanceAnswersOfBothSets) {
    const std::string goldText = facade().TryGetTokenSymbol(gold).ToString();
    // Here the coin row has 0 in its decimals field too, unlike the zero coin row of an account
    // that holds another token, which shows 8.
    EXPECT_EQ(Web(3, {"0"}), (Answers{{"TVRC", "0", "0", "QM", "0", "0"}}));
    MiningRight(0);
    EXPECT_EQ(Web(3, {"0"}), (Answers{{"TVRC", "0", "0", "QM", "1", "0"}}));
    // An account holding only a token other than the coin.
    const uint64_t a4 = Account(AddressOf(4));
    // Seven raw units at gold's 2 decimals read 0.07; the zero coin row goes in front and the QM
    // row stays last.
    Transfer(genesis, a4, gold, 7);
    EXPECT_EQ(Web(3, {std::to_string(a4)}), (Answers{{"TVRC", "0", "8", goldText, "0.07", "2", "QM", "0", "0"}}));
    EXPECT_TRUE(Web(3, {"x"}).empty());
    OpenConsole();
    // The GUI set takes no account argument and answers for the open wallet. Nine strings are
    // three rows of three, so index 1 is the first row's amount.
    const Answers gui = GUI(3, {});
    ASSERT_EQ(gui.size(), 1u);
    EXPECT_EQ(gui[0].size(), 9u);
    EXPECT_EQ(gui[0][1], "20000");
}

TEST_F(CommandSetsTest, WebSetNeverChangesTheNodesWallet) {
    OpenConsole();
    const THash node = KnownWallet(0).GetAddress();
    EXPECT_EQ(Web(1, {addr2, "wrong"}), (Answers{{"BAD"}}));
    ExpectNodeWallet(node, a1, "wrong password");
    // Code 12 answers the slot's address. That of a default TWallet shows that the wrong password
    // left the slot empty.
    EXPECT_EQ(Web(12, {}), (Answers{{TWallet{}.GetAddress().ToString()}}));
    EXPECT_EQ(Web(1, {addr3, kPass3}), (Answers{{"BAD"}}));  // no account
    ExpectNodeWallet(node, a1, "no account");

    EXPECT_EQ(Web(1, {addr2, kPass2}), (Answers{{"OK"}}));
    ExpectNodeWallet(node, a1, "right password");
    EXPECT_EQ(Web(12, {}), (Answers{{addr2}}));
    // Code 4 signs with the slot: wallet 2 has 0.5 TVRC, the node's wallet 20000.
    EXPECT_EQ(Web(4, {"TVRC", addr1, "1"}), (Answers{{"BAD", "insufficient funds"}}));
    // The slot's own address is refused as a receiver.
    EXPECT_EQ(Web(4, {"TVRC", addr2, "0,1"}), (Answers{{"BAD", "Incorrect address"}}));
    // A comma works as the decimal mark: 0,5 becomes 50000000 raw units, the whole balance of
    // wallet 2.
    const Answers sent = Web(4, {"TVRC", addr1, "0,5"});
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 2u);
    EXPECT_EQ(sent[0][0], "OK");
    const std::vector<TPacket> up = Sent();
    ASSERT_EQ(up.size(), 1u);
    const auto trx = TTransferTrxV0::FromBytes(up[0].PacketBody);
    ASSERT_TRUE(trx);
    // The sender is the slot's account a2, although WalletID holds a1 at this moment.
    EXPECT_EQ(trx->TransferInfo.DirectFrom, a2);
    EXPECT_EQ(trx->TransferInfo.Amount, 50000000u);
    // The second string of the answer is the signature inside the sent packet, so a caller can
    // find its transfer by it.
    EXPECT_EQ(trx->OwnerSign.ToString(), sent[0][1]);
    ExpectNodeWallet(node, a1, "transfer");

    const Answers created = Web(0, {"web-made-pass"});
    ASSERT_EQ(created.size(), 1u);
    ASSERT_EQ(created[0].size(), 2u);
    EXPECT_EQ(created[0][1], "");
    EXPECT_TRUE(wallets->CheckWallet(created[0][0]));
    // Creating a wallet also puts it into the slot, replacing wallet 2, while the node's wallet
    // stays as it was.
    EXPECT_EQ(handler->Commands().Slot().Wallet.GetAddress().ToString(), created[0][0]);
    ExpectNodeWallet(node, a1, "create");
    const std::vector<TPacket> reg = Sent();
    ASSERT_EQ(reg.size(), 1u);
    EXPECT_EQ(reg[0].PacketType, CMD_REQUEST_NEW_CC);
    EXPECT_EQ(reg[0].PacketBody.size(), 192u);
}

TEST_F(CommandSetsTest, SeedWordsOnlyForTheWalletsPassword) {
    EXPECT_EQ(Web(1, {addr2, kPass2}), (Answers{{"OK"}}));
    EXPECT_TRUE(Web(6, {}).empty());
    // A password that opens another known wallet is no help: it must be the one of the wallet in
    // the slot.
    EXPECT_TRUE(Web(6, {kPass1}).empty());
    EXPECT_EQ(Web(6, {kPass2}), (Answers{{KnownWallet(1).GetWords()}}));
    EXPECT_TRUE(GUI(6, {kPass1}).empty());  // no wallet open
    OpenConsole();
    // The slot still holds wallet 2, yet its password is refused here because the GUI set checks
    // against the node's wallet.
    EXPECT_TRUE(GUI(6, {kPass2}).empty());
    EXPECT_EQ(GUI(6, {kPass1}), (Answers{{KnownWallet(0).GetWords()}}));
    // Restoring from words succeeds for wallet 3 although it has no account, which code 1 would
    // refuse.
    EXPECT_EQ(Web(13, {TrimText(KnownWallet(2).GetWords())}), (Answers{{"OK", addr3}}));
    EXPECT_EQ(Web(13, {"abandon zoo"}), (Answers{{"BAD"}}));
}

TEST_F(CommandSetsTest, GUIOpenWalletRefusals) {
    OpenConsole();
    MainConnected = false;
    EXPECT_EQ(GUI(1, {addr2, kPass2}), (Answers{{"BAD", "Sorry, no connection at the moment, please try again later"}}));
    // Without a connection the refusal comes before the open wallet is touched.
    ExpectNodeWallet(KnownWallet(0).GetAddress(), a1, "disconnected");
    MainConnected = true;
    EXPECT_EQ(GUI(1, {addr3, kPass3}), (Answers{{"BAD", TranslateText(148, UILanguage)}}));
    // This refusal differs from the disconnected one: the password was right, so the previous
    // account is gone and WalletID holds the no-account value.
    EXPECT_EQ(WalletID.load(), NoWalletID);
    EXPECT_EQ(GUI(1, {addr2, "wrong"}), (Answers{{"BAD", TranslateText(109, UILanguage)}}));
    EXPECT_EQ(GUI(1, {addr2, kPass2}), (Answers{{"OK", ""}}));
    ExpectNodeWallet(KnownWallet(1).GetAddress(), a2, "opened");
    EXPECT_EQ(GUI(12, {}), (Answers{{addr2}}));
    // One empty row means yes and no row at all means no, so the two results must not be treated
    // alike.
    EXPECT_EQ(GUI(2, {addr1}), (Answers{{}}));
    EXPECT_TRUE(GUI(2, {addr3}).empty());
    EXPECT_EQ(GUI(255, {}), (Answers{{wallets->GetWallets()}}));
}

TEST_F(CommandSetsTest, CreateWalletAnswersWithoutConnectionOrSend) {
    MainConnected = false;
    EXPECT_EQ(Web(0, {"pw"}), (Answers{{"", TranslateText(147, UILanguage)}}));
    EXPECT_EQ(GUI(0, {"pw"}), (Answers{{"", TranslateText(147, UILanguage)}}));
    EXPECT_TRUE(Sent().empty());
    MainConnected = true;
    // Connected, but the send itself fails: both sets give the same answer as without a
    // connection, an empty address and the error text.
    net.sendResult = -1;
    EXPECT_EQ(Web(0, {"pw"}), (Answers{{"", TranslateText(147, UILanguage)}}));
    EXPECT_EQ(GUI(0, {"pw"}), (Answers{{"", TranslateText(147, UILanguage)}}));
    net.sendResult = 13;
    const Answers made = GUI(0, {"pw"});
    ASSERT_EQ(made.size(), 1u);
    // Unlike the web set, the GUI set makes the new wallet the node's current one.
    EXPECT_EQ(made[0][0], wallets->CurrentWallet().GetAddress().ToString());
}

TEST_F(CommandSetsTest, TokensServicesAndMiningRightThroughTheSlot) {
    EXPECT_EQ(Web(9, {}), (Answers{{"BAD"}}));  // empty slot
    EXPECT_EQ(Web(14, {"nameservice", "rain"}), (Answers{{"BAD"}}));
    EXPECT_EQ(Web(1, {addr1, kPass1}), (Answers{{"OK"}}));
    // Drops whatever was sent so far, so that the emptiness check after the refusals counts from
    // here.
    Sent();
    EXPECT_EQ(Web(11, {"gold", "Gold", "2", "5"}), (Answers{{"BAD", "This token already exists"}}));
    EXPECT_EQ(Web(11, {"newtok", "Long", "2", "5"}),
              (Answers{{"BAD", "You don't have enough funds to create a token. Bad tokenInfo."}}));
    // Differs from the accepted call below in the name alone, so the name is what gets it refused.
    EXPECT_EQ(Web(11, {"abc", "_Bad", "2", "5"}),
              (Answers{{"BAD", "You don't have enough funds to create a token. Bad tokenInfo."}}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Web(11, {"abc", "Abc", "2", "5"}), (Answers{{"OK"}}));
    EXPECT_EQ(Web(9, {}), (Answers{{"OK"}}));
    EXPECT_EQ(Web(14, {"nameservice", "rain"}), (Answers{{"OK", "rain"}}));
    const std::vector<TPacket> up = Sent();
    ASSERT_EQ(up.size(), 3u);
    EXPECT_EQ(up[0].PacketType, CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION);
    EXPECT_EQ(up[0].PacketBody.size(), 238u);
    EXPECT_EQ(up[1].PacketType, CMD_REQUEST_NEW_OWNER_MINING);
    EXPECT_EQ(up[1].PacketBody.size(), 104u);
    EXPECT_EQ(up[2].PacketType, CMD_REQUEST_NEW_SERVICE);
    EXPECT_EQ(up[2].PacketBody.size(), 112u);
    // The owner is not among the arguments; it comes from the wallet in the slot.
    EXPECT_EQ(TServiceV0::FromBytes(up[2].PacketBody)->ServiceInfo.Owner, a1);

    // Code 14 only sent a request, so the service is put in place here before data can be
    // addressed to it.
    const uint64_t svc = Service("RAIN", a1);
    EXPECT_EQ(Web(15, {std::to_string(svc), " wet "}), (Answers{{"OK", std::to_string(svc)}}));
    const std::vector<TPacket> data = Sent();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].PacketType, CMD_REQUEST_SERVICE_DATA);
    EXPECT_EQ(data[0].PacketBody.size(), 180u);
    net.sendResult = -1;
    EXPECT_EQ(Web(9, {}), (Answers{{"BAD"}}));
    EXPECT_EQ(Web(14, {"nameservice", "snow"}), (Answers{{"BAD"}}));
    // at() throws when there is no answer, which fails the test instead of reading past the end.
    EXPECT_EQ(Web(15, {std::to_string(svc), "x"}).at(0).at(0), "BAD");
}

TEST_F(CommandSetsTest, NetStateChangeWithAMismatchedAddressLeavesTheEngine) {
    // The refusal carries two translated texts after BAD, whereas a state name the command does
    // not know gets no answer.
    const Answers a = GUI(19, {"Validator"});
    EXPECT_EQ(a, (Answers{{"BAD", TranslateText(131, UILanguage), TranslateText(129, UILanguage)}}));
    EXPECT_FALSE(engine.active);
    EXPECT_TRUE(GUI(19, {"Other"}).empty());
}

TEST_F(CommandSetsTest, UnknownCodesAndFailuresAnswerNothing) {
    OpenConsole();
    // The codes are kept as int because a uint8_t would print as a character in the failure text.
    // Codes 2, 19 and 255 answer in the GUI set, 14 and 15 in the web set.
    for (int code : {2, 5, 10, 16, 17, 18, 19, 250, 255}) EXPECT_TRUE(Web(static_cast<uint8_t>(code), {"x"}).empty()) << code;
    for (int code : {14, 15, 20, 200}) EXPECT_TRUE(GUI(static_cast<uint8_t>(code), {"1"}).empty()) << code;
    EXPECT_TRUE(Sent().empty());
    ExpectNodeWallet(KnownWallet(0).GetAddress(), a1, "unknown codes");
    // A missing argument: no answer, the code named on the console, never an argument.
    EXPECT_TRUE(GUI(7, {"only-words"}).empty());
    EXPECT_EQ(Lines(), std::vector<std::string>{"THandlerCoreHandleGUICommand  Command: 7"});
}

TEST_F(CommandSetsTest, NoPasswordOrSeedWordReachesAFile) {
    OpenConsole();
    // The calls mix commands that succeed with ones that fail, since error paths write log lines
    // as well.
    Console(0, {"p", "console-made-pass"});
    Console(1, {"wa", addr2, "p", "wrong-typed-pass"});
    Web(1, {addr2, kPass2});
    Web(6, {kPass2});
    Web(0, {"web-made-pass"});
    GUI(7, {"only-words"});
    Web(7, {TrimText(KnownWallet(1).GetWords()), "restore-pass"});
    std::vector<std::string> secrets = {kPass1, kPass2, kPass3, "console-made-pass", "wrong-typed-pass",
                                        "web-made-pass", "restore-pass"};
    // Words of five letters or fewer are left out, as they could turn up in ordinary log text and
    // fail the test by chance.
    for (const std::string& w : SplitWords(TrimText(KnownWallet(1).GetWords())))
        if (w.size() > 5) secrets.push_back(w);
    for (const auto& e : std::filesystem::recursive_directory_iterator(Paths.load()->GetPathLog())) {
        if (!e.is_regular_file()) continue;
        const std::string text = ReadFileText(e.path());
        for (const std::string& s : secrets) EXPECT_EQ(text.find(s), std::string::npos) << e.path() << " holds " << s;
    }
}
