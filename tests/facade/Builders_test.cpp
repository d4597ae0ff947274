#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include "facade/Amounts.h"
#include "facade/FacadeFixture.h"
#include "wallet/WalletCore.h"

namespace fs = std::filesystem;

namespace {

struct BuildersTest : FacadeFixture {
    // Member initializers run before the constructor body, so this holds the number from before it
    // is set to 1.
    uint64_t savedWalletID = WalletID;
    // The base class and its dir are complete before this member is initialized, so the path can
    // be built from it here.
    fs::path logFolder = dir.path / "logs";

    BuildersTest() {
        WalletID = 1;
        BlockChainLogs.Create("BlockChain", logFolder.string());
    }
    // This body runs before the base class is destroyed, so the log is closed while dir still
    // exists.
    ~BuildersTest() override {
        BlockChainLogs.Close();
        WalletID = savedWalletID;
    }
    // The error lines written to the chain log so far.
    int ErrorLines(const std::string& proc) const {
        // The file is read from its start at each call, so the result is a running total and
        // callers compare it with an earlier count. A log that cannot be opened counts as 0.
        std::ifstream in(logFolder / "BlockChain.log");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if (line.find("[" + proc + "][lsError][Error: ERROR: ") != std::string::npos) ++n;
        return n;
    }
};

}  // namespace

TEST_F(BuildersTest, WalletRegistrationIsSignedByTheWallet) {
    const TWallet& w = TestWallet();
    const TBytes bytes = facade().CreateTrxNewWallet(w);
    ASSERT_EQ(bytes.size(), 192u);
    const auto trx = TAccountTrxV0::FromBytes(bytes);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->AccountInfo.PublicKey, w.PubKey);
    // The address is the SHA-256 of the public key. The cache exchange drops an account record in
    // which the two disagree.
    EXPECT_EQ(trx->AccountInfo.Address, Sha256Hash(w.PubKey.View()));
    EXPECT_TRUE(trx->CheckTrx(w.PubKey.View()));
}

TEST_F(BuildersTest, TokenRecordChecksAndFailures) {
    // Registered first so that the case "symbol registered" below has a symbol to collide with.
    Token("TVRC", 8);
    const TWallet& w = TestWallet();
    const std::string proc = "TBlockChainInquiries.CreateTrxNewToken";

    const TBytes made = facade().CreateTrxNewToken("NEWT", "New token", "8", "5", TToken::Token, w);
    ASSERT_EQ(made.size(), 134u);
    const auto trx = TTokensTrxV0::FromBytes(made);
    ASSERT_TRUE(trx);
    // The volume text is scaled by the decimals: "5" with 8 decimals gives 5 * 10^8 = 500000000.
    // With 0 decimals, as below, "7" stays 7.
    EXPECT_EQ(trx->TokensInfo.Volume, 500000000u);
    EXPECT_EQ(trx->TokensInfo.Decimals, 8u);
    // The owner matches the WalletID set by the fixture.
    EXPECT_EQ(trx->TokensInfo.Owner, 1u);
    EXPECT_EQ(trx->TokensInfo.Symbol, TSymbol::FromString("NEWT"));
    EXPECT_EQ(trx->TokensInfo.Name, TName::FromString("New token"));
    EXPECT_EQ(trx->TokensInfo.TokenType, TToken::Token);
    EXPECT_EQ(trx->TokensInfo.UnixTime, platform::UnixSecondsNow());
    EXPECT_TRUE(trx->CheckTrx(w.PubKey.View()));
    EXPECT_EQ(TTokensTrxV0::FromBytes(facade().CreateTrxNewToken("NEWT", "n", "0", "7", TToken::Coin, w))
                  ->TokensInfo.Volume,
              7u);

    struct Case {
        const char* name;
        std::string symbol, tokenName, decimals, volume;
        // True where the text cannot become a 64-bit amount or a decimals value, which writes one
        // error line. Input that converts but breaks a rule, such as 9 decimals or a taken symbol,
        // is refused silently.
        bool logged;
    };
    // The overflow cases sit just past the limit of 18446744073709551615: 184467440738 * 10^8 is
    // 18446744073800000000, and the last one is exactly 2^64. Rather than wrapping to a small
    // volume, both are refused.
    const Case refused[] = {
        {"decimals 9", "NEWT", "n", "9", "5", false},
        {"symbol registered", "TVRC", "n", "8", "5", false},
        {"empty symbol", "", "n", "8", "5", false},
        {"empty name", "NEWT", "", "8", "5", false},
        {"name begins with _", "NEWT", "_n", "8", "5", false},
        {"name ends with _", "NEWT", "n_", "8", "5", false},
        {"volume not a number", "NEWT", "n", "8", "abc", true},
        {"decimals not a number", "NEWT", "n", "-1", "5", true},
        {"empty decimals", "NEWT", "n", "", "5", true},
        {"volume over 64 bits", "NEWT", "n", "8", "184467440738", true},
        {"volume over 64 bits without decimals", "NEWT", "n", "0", "18446744073709551616", true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Counted afresh for each case, so one wrong count does not make the later cases fail too.
        const int before = ErrorLines(proc);
        EXPECT_TRUE(facade().CreateTrxNewToken(c.symbol, c.tokenName, c.decimals, c.volume, TToken::Token, w).empty());
        EXPECT_EQ(ErrorLines(proc), before + (c.logged ? 1 : 0));
    }
    // A wallet whose key cannot sign: empty and logged, never an unsigned record.
    EXPECT_TRUE(facade().CreateTrxNewToken("NEWT", "n", "8", "5", TToken::Token, TWallet{}).empty());
    // Five logged cases in the table plus the wallet that cannot sign.
    EXPECT_EQ(ErrorLines(proc), 6);
}

TEST_F(BuildersTest, TransferRecord) {
    const TWallet& w = TestWallet();
    Token("TVRC", 8);
    const std::string proc = "TBlockChainInquiries.CreateTrxNewTransfer";

    // A marker text: builders that return empty must leave the caller's string as it was.
    std::string sign = "untouched";
    // With the last argument false, an amount of 0 and the all-ones recipient are refused. The
    // call below passes true and gets a record with amount 0.
    EXPECT_TRUE(facade().CreateTrxNewTransfer(sign, "TVRC", 2, 0, w, false).empty());
    EXPECT_TRUE(facade().CreateTrxNewTransfer(sign, "TVRC", UINT64_MAX, 5, w, false).empty());
    EXPECT_EQ(sign, "untouched");

    // Not registered: built all the same, from the all-ones account.
    TBytes bytes = facade().CreateTrxNewTransfer(sign, "TVRC", 2, 0, w, true);
    ASSERT_EQ(bytes.size(), 104u);
    auto trx = TTransferTrxV0::FromBytes(bytes);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->TransferInfo.DirectFrom, UINT64_MAX);
    EXPECT_EQ(trx->TransferInfo.Amount, 0u);
    EXPECT_EQ(trx->TransferInfo.TokenID, 1u);
    // The out parameter receives the text form of the same signature that the record carries.
    EXPECT_EQ(sign, trx->OwnerSign.ToString());
    EXPECT_TRUE(trx->CheckTrx(w.PubKey.View()));

    // From here on the wallet has an account, so the sender becomes its number instead of the
    // all-ones value.
    const uint64_t me = Account(w.GetAddress());
    bytes = facade().CreateTrxNewTransfer(sign, "NONE", 2, 300, w, false);
    trx = TTransferTrxV0::FromBytes(bytes);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->TransferInfo.DirectFrom, me);
    EXPECT_EQ(trx->TransferInfo.DirectTo, 2u);
    EXPECT_EQ(trx->TransferInfo.Amount, 300u);
    // An unknown symbol does not stop the builder: the record is made with token 0, so a caller
    // who needs a real token has to check the symbol first.
    EXPECT_EQ(trx->TransferInfo.TokenID, 0u);
    EXPECT_EQ(trx->TransferInfo.DateTimeUnix, platform::UnixSecondsNow());
    // The two refusals at the top of the test wrote no error line, unlike the signing failure
    // below.
    EXPECT_EQ(ErrorLines(proc), 0);

    // The successful calls have overwritten the marker, so it is set again before the failing one.
    sign = "untouched";
    EXPECT_TRUE(facade().CreateTrxNewTransfer(sign, "TVRC", 2, 5, TWallet{}, false).empty());
    EXPECT_EQ(sign, "untouched");
    EXPECT_EQ(ErrorLines(proc), 1);
}

TEST_F(BuildersTest, ServiceRegistrationAndResult) {
    const TWallet& w = TestWallet();
    const uint64_t svc = Service("weather");
    EXPECT_TRUE(facade().CreateNewService("", w).empty());
    // This name is already taken by the service registered above; like the empty name, it gives no
    // record.
    EXPECT_TRUE(facade().CreateNewService("weather", w).empty());
    const TBytes bytes = facade().CreateNewService("tides", w);
    ASSERT_EQ(bytes.size(), 112u);
    const auto trx = TServiceV0::FromBytes(bytes);
    ASSERT_TRUE(trx);
    EXPECT_EQ(trx->ServiceInfo.Owner, 1u);
    EXPECT_EQ(trx->ServiceInfo.Name, TName::FromString("tides"));
    EXPECT_TRUE(trx->CheckTrx(w.PubKey.View()));

    TSRData data;
    // Filled with a nonzero value, so data that leaked into a refused result would show up in the
    // comparison with zeros.
    data.fill(9);
    // This call returns a record, not bytes, so a service that does not exist is signalled by 180
    // zero bytes. Both the number after the last service and 0 count as unknown.
    EXPECT_EQ(facade().SetServiceData(svc + 1, data, w).ToBytes(), TBytes(180, 0));
    EXPECT_EQ(facade().SetServiceData(0, data, w).ToBytes(), TBytes(180, 0));
    const TServiceResultV0 r = facade().SetServiceData(svc, data, w);
    EXPECT_EQ(r.ServiceResultInfo.ID, svc);
    EXPECT_EQ(r.ServiceResultInfo.Data, data);
    EXPECT_EQ(r.ServiceResultInfo.UnixTime, platform::UnixSecondsNow());
    EXPECT_TRUE(r.CheckTrx(w.PubKey.View()));
}

// A wallet whose key cannot sign: each builder gives its empty result and
// one log line, never an unsigned record.
TEST_F(BuildersTest, RecordsThatCannotBeSignedAreEmptyAndLogged) {
    const uint64_t svc = Service("weather");
    TSRData data;
    data.fill(9);
    const TWallet unsigned_{};
    struct Case {
        const char* proc;
        std::function<bool()> empty;
    } cases[] = {
        {"TBlockChainInquiries.CreateTrxNewWallet", [&] { return facade().CreateTrxNewWallet(unsigned_).empty(); }},
        {"TBlockChainInquiries.CreateNewService", [&] { return facade().CreateNewService("tides", unsigned_).empty(); }},
        {"TBlockChainInquiries.SetServiceData",
         [&] { return facade().SetServiceData(svc, data, unsigned_).ToBytes() == TBytes(180, 0); }},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.empty()) << c.proc;
        EXPECT_EQ(ErrorLines(c.proc), 1) << c.proc;
    }
}

TEST_F(BuildersTest, PassThroughs) {
    const uint64_t a = Account(AddressOf(1));
    const uint64_t t = Token("TVRC", 8);
    Transfer(0, a, t, 42);
    EXPECT_TRUE(facade().TryCheckIfTokenExists(TSymbol::FromString("TVRC")));
    // A mere prefix of a registered symbol does not match.
    EXPECT_FALSE(facade().TryCheckIfTokenExists(TSymbol::FromString("TVR")));
    EXPECT_EQ(facade().TryGetAccountAddress(a), AddressOf(1));
    EXPECT_EQ(facade().TryGetAccountAddress(a + 1), THash{});
    // The expected bytes are built by hand: the token number followed by the amount, for the one
    // token this account holds.
    ByteWriter want;
    want(t, uint64_t{42});
    EXPECT_EQ(facade().GetBalances(a), want.Bytes());
    EXPECT_TRUE(facade().GetBalances(a + 1).empty());
}

TEST(Amounts, VolumeToAmount) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double volume;
        uint64_t decimals, amount;
    };
    // Halves go to the even neighbour: 1.5 and 2.5 both give 2, and 3.5 gives 4. Negative,
    // infinite and NaN volumes give 0, as does a product that does not fit: 2e11 * 10^8 is 2 *
    // 10^19, while 10^19 still fits. The last entry is 2^64 - 2048, the largest double below 2^64.
    const Case cases[] = {
        {1.5, 0, 2},
        {2.5, 0, 2},
        {3.5, 0, 4},
        {0.5, 0, 0},
        {0.12345678, 8, 12345678},
        {5, 8, 500000000},
        {10.05, 2, 1005},
        {1e11, 8, 10000000000000000000ull},
        {0, 8, 0},
        {-0.4, 0, 0},
        {-1, 8, 0},
        {inf, 0, 0},
        {-inf, 8, 0},
        {std::nan(""), 8, 0},
        {18446744073709551616.0, 0, 0},
        {2e11, 8, 0},
        {1, 40, 0},
        {18446744073709549568.0, 0, 18446744073709549568ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBlockChainInquiries::GetAmountFromVolume(c.volume, c.decimals), c.amount)
            << c.volume << " " << c.decimals;
}

TEST(Amounts, AmountToVolumeNumberAndText) {
    EXPECT_EQ(TBlockChainInquiries::GetVolumeFromAmount(150000000, 8), 1.5);
    EXPECT_EQ(TBlockChainInquiries::GetVolumeFromAmount(7, 0), 7.0);
    // The nearest double to the largest amount is 2^64 itself, so the numeric form loses the last
    // digits here.
    EXPECT_EQ(TBlockChainInquiries::GetVolumeFromAmount(UINT64_MAX, 0), 18446744073709551616.0);
    // Four times the largest amount needs 66 bits, hence the wider parameter type.
    EXPECT_EQ(VolumeFromWideAmount(static_cast<unsigned __int128>(UINT64_MAX) * 4, 2), 737869762948382064.64);

    struct Case {
        uint64_t amount, decimals;
        const char* text;
    };
    // The text is exact where the double is not, as the UINT64_MAX case shows. Zeros are padded
    // after the point (7 with 2 decimals is "0.07"), trailing ones are dropped together with a
    // bare point (1000 gives "10"), and zeros of a whole number stay (100 with 0 decimals is
    // "100").
    const Case cases[] = {
        {150000000, 8, "1.5"}, {100000000, 8, "1"},   {5, 8, "0.00000005"}, {0, 8, "0"},
        {1000, 2, "10"},       {1050, 2, "10.5"},     {1234, 0, "1234"},     {100, 0, "100"},
        {0, 0, "0"},           {10, 1, "1"},          {101, 1, "10.1"},      {UINT64_MAX, 8, "184467440737.09551615"},
        {7, 2, "0.07"},        {70, 2, "0.7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TBlockChainInquiries::GetVolumeFromAmount(c.amount, c.decimals, true), c.text)
            << c.amount << " " << c.decimals;
}

TEST_F(BuildersTest, CorruptedChainsAreMovedAsideWhole) {
    const uint64_t a = Account(AddressOf(1));
    Token("TVRC", 8);
    Transfer(0, a, 1, 5);
    const std::string chains = Paths.load()->GetPathBlockChain(), fast = Paths.load()->GetPathFastIndex();
    // Maps file names to contents, so comparing two snapshots finds missing, extra and changed
    // files alike. A folder that does not exist makes the iterator throw, which fails the test.
    auto snapshot = [](const fs::path& folder) {
        std::map<std::string, TBytes> files;
        for (const auto& e : fs::directory_iterator(folder))
            files[e.path().filename().string()] = ReadFileBytes(e.path());
        return files;
    };
    const auto chainFiles = snapshot(chains), fastFiles = snapshot(fast);
    // Without these checks two empty folders would compare equal and prove nothing.
    ASSERT_FALSE(chainFiles.empty());
    ASSERT_FALSE(fastFiles.empty());

    facade().DoCorruptedBC();  // the clock: 2023-11-14 22:13:20 plus the blocks' minutes, local time is UTC
    // Taken after the call, yet it has to equal the stamp in the folder names; that works because
    // the clock stands still between the two.
    const std::string stamp = platform::FormatDateTime(platform::NowLocal(), "yyyymmdd_hhnnss");
    EXPECT_FALSE(fs::exists(chains));
    EXPECT_FALSE(fs::exists(fast));
    EXPECT_EQ(snapshot(chains + ".corrupted-" + stamp), chainFiles);
    EXPECT_EQ(snapshot(fast + ".corrupted-" + stamp), fastFiles);

    // Made again and moved again within the same second: never over the first.
    fs::create_directories(chains);
    // One small file makes this second folder easy to tell from the first copy.
    WriteFileBytes(chains + "/x", {1});
    facade().DoCorruptedBC();
    EXPECT_EQ(snapshot(chains + ".corrupted-" + stamp), chainFiles);
    // The name with the stamp is taken, so the second copy gets the suffix -1.
    EXPECT_EQ(snapshot(chains + ".corrupted-" + stamp + "-1").size(), 1u);
    EXPECT_FALSE(fs::exists(fast + ".corrupted-" + stamp + "-1"));  // nothing was there to move
}
