// Wallet registration, transfers, the mining right, tokens and services from
// the console: each refusal in its order with nothing sent, and each success's
// packet type and body length.
#include "handler/CommandsFixture.h"

using namespace commands_test;

namespace {

// Runs console commands by their numeric code and checks the one line each prints and the packet
// it sends. Refusals covers the commands that must stop before sending, while SentOne covers those
// that must send exactly one packet and returns it for decoding. Lines and Sent hand over what has
// gathered since their last call, so a test has to collect the output of one command before it
// checks the next. Wallets opened with OpenConsole stay open for the following commands, which is
// why the cases without a wallet come first in each test.
struct TransferCommandsTest : CommandsTest {
    struct Row {
        const char* name;
        TStrings args;
        std::string line;
    };
    // Every row refused with its line, nothing sent.
    void Refusals(uint8_t code, const std::vector<Row>& rows) {
        // The rows run against the same wallet and balances, so a refused command must leave
        // nothing behind that changes the next row.
        for (const Row& r : rows) {
            Console(code, r.args);
            EXPECT_EQ(Lines(), std::vector<std::string>{r.line}) << r.name;
            EXPECT_TRUE(Sent().empty()) << r.name;
        }
    }
    // One packet of the type and body length went up.
    TPacket SentOne(uint8_t type, size_t length) {
        const std::vector<TPacket> sent = Sent();
        EXPECT_EQ(sent.size(), 1u);
        // EXPECT_EQ records a failure but goes on, so this return keeps sent[0] from being read
        // when the list is empty.
        if (sent.size() != 1) return {};
        EXPECT_EQ(sent[0].PacketType, type);
        EXPECT_EQ(sent[0].PacketBody.size(), length);
        return sent[0];
    }
    // Builds the three key and value pairs in the order the command demands. The keys are passed
    // without the dash that the refusal lines show.
    TStrings Transfer(const std::string& symbol, const std::string& to, const std::string& value) {
        return {"t", symbol, "to", to, "v", value};
    }
};

}  // namespace

TEST_F(TransferCommandsTest, CreateTransferRefusalsInOrder) {
    Refusals(4, {{"no wallet", Transfer("TVRC", addr2, "1"), "System: Bad wallet, please open or create wallet."}});
    OpenConsole(addr3, kPass3);  // open, but no account
    Refusals(4, {{"no account", Transfer("TVRC", addr2, "1"), "System: Bad wallet, please open or create wallet."}});
    OpenConsole();
    const std::string stranger = AddressOf(9).ToString();
    // Each row breaks one rule, so its line tells which check refused it. The value
    // 999999999999999999 has 18 characters and passes the length check, but times 10^8 it is about
    // 10^26, above the 64-bit limit of about 1.8 * 10^19. The value 20000.00000001 is
    // 2000000000001 units, one more than the 20000 TVRC owned. A zero amount passes the value
    // checks and is refused only when the transfer is created, hence the different line.
    Refusals(4, {
        {"count", {"t", "TVRC", "to", addr2}, "System ifno: Must be 3 keys and 3 params"},
        {"key 1", {"x", "TVRC", "to", addr2, "v", "1"}, "System ifno: Bad 1 key, must be '-t'"},
        {"symbol short", Transfer("TV", addr2, "1"), "System ifno: Bad '-t' param, min length 3 chars, max length 5 chars"},
        {"symbol long", Transfer("TVRCXX", addr2, "1"), "System ifno: Bad '-t' param, min length 3 chars, max length 5 chars"},
        {"key 2", {"t", "TVRC", "x", addr2, "v", "1"}, "System ifno: Bad 2 key, must be '-to'"},
        {"unregistered", Transfer("TVRC", stranger, "1"), "System ifno: Bad '-to' param, incorrect address "},
        {"key 3", {"t", "TVRC", "to", addr2, "x", "1"}, "System ifno: Bad 3 key, must be '-v'"},
        {"value long", Transfer("TVRC", addr2, "1234567890123456789"), "System ifno: Bad '-v' param, min length 1 chars, max length 18 chars"},
        {"value empty", Transfer("TVRC", addr2, ""), "System ifno: Bad '-v' param, min length 1 chars, max length 18 chars"},
        {"symbol as typed", Transfer("tvrc", addr2, "1"), "System ifno: Bad token name"},
        {"comma", Transfer("TVRC", addr2, "1,5"), "System ifno: Bad '-v' param, incorrect value"},
        {"sign", Transfer("TVRC", addr2, "-1"), "System ifno: Bad '-v' param, incorrect value"},
        {"exponent", Transfer("TVRC", addr2, "1e3"), "System ifno: Bad '-v' param, incorrect value"},
        {"dot", Transfer("TVRC", addr2, "."), "System ifno: Bad '-v' param, incorrect value"},
        {"past 64 bits", Transfer("TVRC", addr2, "999999999999999999"), "System ifno: Bad '-v' param, incorrect value"},
        {"one unit more", Transfer("TVRC", addr2, "20000.00000001"), "System ifno: Sorry, you dont have enough funds"},
        {"amount 0", Transfer("TVRC", addr2, "0"), "Error create your Transfer. "},
    });
}

TEST_F(TransferCommandsTest, TransferOfTheWholeBalanceGoesUpAndASendFailureIsShown) {
    OpenConsole();
    Console(4, Transfer("GOLD", addr2, "5.5"));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("Trying create your Transfer. OwnerSign: ", 0), 0u);
    const TPacket p = SentOne(CMD_REQUEST_NEW_TRANSFER, 104);
    const auto trx = TTransferTrxV0::FromBytes(p.PacketBody);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->TransferInfo.DirectFrom, a1);
    EXPECT_EQ(trx->TransferInfo.DirectTo, a2);
    // GOLD counts in hundredths here, so 5.5 becomes 550, while TVRC amounts are multiplied by
    // 10^8.
    EXPECT_EQ(trx->TransferInfo.Amount, 550u);
    EXPECT_EQ(trx->TransferInfo.TokenID, gold);
    // The prefix checked above is 40 characters long, so the rest of the line must be the
    // signature of the very packet that was sent.
    EXPECT_EQ(lines[0].substr(40), trx->OwnerSign.ToString());

    // Rounded half to even at 8 decimals: 1.5 units give 2.
    Console(4, Transfer("TVRC", addr2, "0.000000015"));
    EXPECT_EQ(TTransferTrxV0::FromBytes(SentOne(CMD_REQUEST_NEW_TRANSFER, 104).PacketBody)->TransferInfo.Amount, 2u);
    // Throws away the line of the rounded transfer. Otherwise the next check would find two lines
    // instead of the failure alone.
    Lines();

    // The fake network still records the packet when it reports -1, so the test can check both the
    // failure line and the amount: 1.5 * 10^8 = 150000000.
    net.sendResult = -1;
    Console(4, Transfer("TVRC", addr2, "1.5"));
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "Transfer not executed. Please check your network connection and try again."});
    EXPECT_EQ(TTransferTrxV0::FromBytes(SentOne(CMD_REQUEST_NEW_TRANSFER, 104).PacketBody)->TransferInfo.Amount,
              150000000u);
}

TEST_F(TransferCommandsTest, CreateWalletSendsItsRegistration) {
    Refusals(0, {{"no password", {}, "In Command 'createwallet' incorrect parametrs, try again"},
                 {"key", {"x", "pw"}, "In Command 'createwallet' incorrect parametr 'x', try again"}});
    Console(0, {"p", "new-wallet-pass"});
    // The command leaves the new wallet open, so its address can be read here and compared with
    // the printed line and the registration.
    const THash address = wallets->CurrentWallet().GetAddress();
    EXPECT_EQ(Lines(), std::vector<std::string>{"Trying create your wallet: " + address.ToString()});
    const auto trx = TAccountTrxV0::FromBytes(SentOne(CMD_REQUEST_NEW_CC, 192).PacketBody);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->AccountInfo.Address, address);
    // Creating the wallet only sends the registration. The node has no account ID for it yet, so
    // WalletID must stay at NoWalletID.
    EXPECT_EQ(WalletID.load(), NoWalletID);
    EXPECT_TRUE(wallets->CheckWallet(address.ToString()));
}

TEST_F(TransferCommandsTest, BuyQMNeedsTheWholePrice) {
    Refusals(7, {{"no wallet", {}, "System ifno: Sorry, you dont have open wallet"}});
    OpenConsole(addr2, kPass2);  // 0.5 TVRC
    Refusals(7, {{"too little", {}, "System ifno: Sorry, you dont have enough funds, you mest owned min 10000 TVRC"}});
    OpenConsole();
    Console(7, {});
    // Success prints a single empty line, so the packet is the real evidence that the purchase
    // went out.
    EXPECT_EQ(Lines(), std::vector<std::string>{""});
    const auto trx = TTransferTrxV0::FromBytes(SentOne(CMD_REQUEST_NEW_OWNER_MINING, 104).PacketBody);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->TransferInfo.DirectTo, 0u);
    // The price is 10000 TVRC, and 10000 * 10^8 gives 1000000000000 units. It goes to account 0.
    EXPECT_EQ(trx->TransferInfo.Amount, 1000000000000u);
    net.sendResult = -1;
    Console(7, {});
    EXPECT_EQ(Lines(), std::vector<std::string>{
                           "Transfer not executed. Please check your network connection and try again."});
}

// The console pays the raw price whatever the coin's decimals (here 6, so
// 2000000000000 raw units are 2000000 coins).
struct BuyQMSixDecimalsTest : TransferCommandsTest {
    BuyQMSixDecimalsTest() { coinDecimals = 6; }
};
TEST_F(BuyQMSixDecimalsTest, TheConsolePaysTheRawPrice) {
    OpenConsole();
    Console(7, {});
    EXPECT_EQ(Lines(), std::vector<std::string>{""});
    const auto trx = TTransferTrxV0::FromBytes(SentOne(CMD_REQUEST_NEW_OWNER_MINING, 104).PacketBody);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->TransferInfo.DirectFrom, a1);
    EXPECT_EQ(trx->TransferInfo.DirectTo, 0u);
    EXPECT_EQ(trx->TransferInfo.TokenID, tvrc);
    EXPECT_EQ(trx->TransferInfo.Amount, 1000000000000u);
}

TEST_F(TransferCommandsTest, CreateTokenRefusalsInOrderAndTheFeeInFront) {
    const auto token = [](const std::string& n, const std::string& sn, const std::string& d, const std::string& v) {
        return TStrings{"n", n, "sn", sn, "d", d, "v", v};
    };
    Refusals(3, {{"no wallet", token("Gold", "abc", "8", "1000"), "System: Bad wallet, please open wallet."}});
    OpenConsole();
    // The symbol is compared in capitals, so gold collides with the existing GOLD, unlike the
    // transfer command, which takes the symbol as typed. A volume of 10^17 + 1 is just past the
    // limit, and text that is no number gets a line with another upper bound. The decimals may
    // have leading zeros, since 0008 passes and the row fails on its volume. The name _Gold passes
    // the length check and is refused only when the token is created.
    Refusals(3, {
        {"count", {"n", "Gold"}, "System ifno: Must be 4 keys and 4 params"},
        {"key 1", {"x", "Gold", "sn", "abc", "d", "8", "v", "1"}, "System ifno: Bad 1 key, must be '-n'"},
        {"name short", token("Go", "abc", "8", "1"), "System ifno: Bad '-n' param, min length 3 chars, max length 30 chars"},
        {"key 2", {"n", "Gold", "x", "abc", "d", "8", "v", "1"}, "System ifno: Bad 2 key, must be '-sn'"},
        {"symbol long", token("Gold", "abcdef", "8", "1"), "System ifno: Bad '-sn' param, min length 3 chars, max length 5 chars"},
        {"digit", token("Gold", "ab1", "8", "1"), "System ifno: The name can contain only latin letters"},
        {"exists", token("Gold", "gold", "8", "1"), "System ifno: Sorry but such a token already exists"},
        {"key 3", {"n", "Gold", "sn", "abc", "x", "8", "v", "1"}, "System ifno: Bad 3 key, must be '-d'"},
        {"decimals 9", token("Gold", "abc", "9", "1"), "System ifno: Bad '-d' param, min value 0, max value 8"},
        {"decimals x", token("Gold", "abc", "x", "1"), "System ifno: Bad '-d' param, min value 0, max value 8"},
        {"key 4", {"n", "Gold", "sn", "abc", "d", "8", "x", "1"}, "System ifno: Bad 4 key, must be '-v'"},
        {"value 0", token("Gold", "abc", "8", "0"), "System ifno: Bad '-v' param, min value 1, max value 1E17"},
        {"value past", token("Gold", "abc", "8", "100000000000000001"), "System ifno: Bad '-v' param, min value 1, max value 1E17"},
        {"value x", token("Gold", "abc", "0008", "x"), "System ifno: Bad '-v' param, min value 1, max value 100000000000000"},
        {"no token record", token("_Gold", "abc", "8", "5"), "System ifno: Error creating token"},
    });
    // The parameters are valid here, so only the balance can cause the refusal.
    OpenConsole(addr2, kPass2);  // 0.5 TVRC: the fee is one
    Refusals(3, {{"fee", token("Gold", "abc", "8", "5"), "You don't have enough funds to create a token"}});

    OpenConsole();
    Console(3, token("Gold coin", "abc", "8", "1000"));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    // The body is two records in a row: the 104 byte fee transfer and then the token in the other
    // 134 bytes. Swapping them would break both decodes below.
    const TPacket p = SentOne(CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION, 238);
    const auto fee = TTransferTrxV0::FromBytes(TByteView(p.PacketBody).first(104));
    const auto made = TTokensTrxV0::FromBytes(TByteView(p.PacketBody).subspan(104));
    ASSERT_TRUE(fee && made);
    EXPECT_EQ(lines[0], "Trying create your Token. OwnerSign: " + fee->OwnerSign.ToString());
    EXPECT_EQ(fee->TransferInfo.DirectTo, 0u);
    // One TVRC at 8 decimals is 100000000 units.
    EXPECT_EQ(fee->TransferInfo.Amount, 100000000u);
    EXPECT_EQ(made->TokensInfo.Symbol, TSymbol::FromString("ABC"));
    EXPECT_EQ(made->TokensInfo.Owner, a1);
    // The volume is stored in the token's smallest units: 1000 with 8 decimals is 1000 * 10^8 =
    // 100000000000.
    EXPECT_EQ(made->TokensInfo.Volume, 100000000000u);
}

TEST_F(TransferCommandsTest, ServiceRegistrationAndData) {
    Refusals(10, {{"no wallet", {"ns", "weather1"}, "System: Bad wallet, please open wallet."}});
    OpenConsole();
    Refusals(10, {
        {"count", {"ns"}, "System ifno: Must be 1 keys and 1 params"},
        {"key", {"n", "weather1"}, "System ifno: Bad 1 key, must be '-ns'"},
        {"short", {"ns", "we"}, "System ifno: Bad '-ns' param, min length 3 chars, max length 30 chars"},
        {"sign", {"ns", "wea-ther"}, "System ifno: The name can contain only latin letters"},
    });
    Console(10, {"ns", "weather1"});
    EXPECT_EQ(Lines(), std::vector<std::string>{"Trying create new service"});
    const TPacket p = SentOne(CMD_REQUEST_NEW_SERVICE, 216);
    const auto svc = TServiceV0::FromBytes(TByteView(p.PacketBody).subspan(104));
    ASSERT_TRUE(svc);
    EXPECT_EQ(svc->ServiceInfo.Owner, a1);
    EXPECT_EQ(svc->ServiceInfo.Name, TName::FromString("WEATHER1"));

    Service("WEATHER1", a1);
    Service("TIDES", a2);
    // A name of all 32 bytes: a longer text names no service, not this one.
    const std::string full(32, 'W');
    Service(full, a1);
    Refusals(10, {{"taken", {"ns", "weather1"}, "System ifno: Sorry but such a service already exists"}});
    const std::string hundred(100, 'x');
    Refusals(13, {
        {"count", {"ns", "WEATHER1"}, "System ifno: Must be 2 keys and 2 params"},
        {"key 1", {"n", "WEATHER1", "d", "x"}, "System ifno: Bad 1 key, must be '-ns'"},
        {"key 2", {"ns", "WEATHER1", "x", "x"}, "System ifno: Bad 2 key, must be '-d'"},
        {"as typed", {"ns", "weather1", "d", "x"}, "The service with the specified name does not exist"},
        {"33 bytes", {"ns", full + "X", "d", "x"}, "The service with the specified name does not exist"},
        {"101 bytes", {"ns", "WEATHER1", "d", hundred + "y"}, "System ifno: incorrect data size(must be not less then 1 byte and not more than 100 bytes)"},
        {"empty", {"ns", "WEATHER1", "d", ""}, "System ifno: incorrect data size(must be not less then 1 byte and not more than 100 bytes)"},
        {"not the owner", {"ns", "TIDES", "d", "x"}, "No rights to perform this operation"},
    });
    Console(13, {"ns", "WEATHER1", "d", hundred});
    EXPECT_EQ(Lines(), std::vector<std::string>{"Trying write data to service"});
    const TPacket d = SentOne(CMD_REQUEST_SERVICE_DATA, 180);
    EXPECT_EQ(TByteView(d.PacketBody).subspan(8, 100)[99], 'x');
}
