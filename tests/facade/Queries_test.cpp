/*
 * Fills small block chains with known contents and checks what the facade answers about accounts,
 * balances, tokens, mining rights, rewards, services and main-chain registrations. `SetUp` writes
 * the same blocks before each test and the expected figures are worked out by hand from them, so a
 * block added or moved there shifts balances, counts and time stamps in several tests. The list
 * queries take a list obtained earlier and return it completed with newer entries; they are called
 * with an empty list, with a complete one, and again after more blocks are written. Lookups of
 * unknown things are pinned to their exact answer, such as -1, an empty string, an all-zero record
 * or an exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "facade/FacadeFixture.h"

// Field-wise equality of the list entries, for the comparisons below.
bool operator==(const TAccountInfo& a, const TAccountInfo& b) {
    return a.BlockID == b.BlockID && a.Address == b.Address && a.RegDate == b.RegDate;
}
// These operators stay outside the unnamed namespace below. EXPECT_EQ on a whole vector compares
// elements inside the standard library, which finds operator== only through the namespace of the
// element type.
bool operator==(const TMinedInfo& a, const TMinedInfo& b) {
    return a.ValidAddress == b.ValidAddress && a.BlockNumber == b.BlockNumber && a.DateTime == b.DateTime;
}
bool operator==(const TMainInfo& a, const TMainInfo& b) {
    return a.IDChain == b.IDChain && a.IDBlock == b.IDBlock && a.MainChainID == b.MainChainID &&
           a.HashBlock == b.HashBlock && a.OwnerSign == b.OwnerSign && a.UnixTime == b.UnixTime &&
           a.WitnessID == b.WitnessID;
}

namespace {

using namespace std::string_literals;

// Two accounts, two tokens, transfers of both versions, a service with
// results and mining rights.
struct QueriesTest : FacadeFixture {
    // Block numbers returned by the fixture's writers, which serve as the ids of the accounts,
    // tokens and service in the queries.
    uint64_t a1 = 0, a2 = 0, t1 = 0, t2 = 0, svc = 0;

    // The order matters: block times rise by a minute per block, so the first account has
    // 1700000000 and the second 1700000060. After the transfers a1 holds 500000000 - 150000000 =
    // 350000000 units of t1 and all 1050 of t2, while a2 holds 150000000 of t1 and nothing of t2.
    void SetUp() override {
        a1 = Account(AddressOf(1), 1);
        a2 = Account(AddressOf(2), 2);
        t1 = Token("TVRC", 8);
        t2 = Token("TOKB", 2);
        Transfer(0, a1, t1, 500000000);
        Transfer(0, a2, t2, 1050);
        Transfer(a1, a2, t1, 150000000, 1);
        Transfer(a2, a1, t2, 1050);  // a2 sends away all it had of TOKB
        Transfer(a1, a1, t1, 100);
        svc = Service("weather");
        ServiceResult(svc, 1);
        // Written between two results of `svc`, so that a query which took neighbouring blocks
        // without checking their service would be caught.
        ServiceResult(svc + 5, 9);  // a result of no registered service
        ServiceResult(svc, 2);
        ServiceResult(svc, 3);
        // The right of the second account is written first, so block order in this chain differs
        // from account order.
        MiningRight(a2);
        MiningRight(a1);
    }
};

}  // namespace

// Each query has its own way of saying "not found", and callers must tell it from a real zero. An
// unknown address or symbol gives a balance of -1 or an empty text, whereas a known account that
// has spent everything gives 0 and "0".
TEST_F(QueriesTest, UnregisteredAddressesAccountsAndTokens) {
    const THash stranger = AddressOf(9);
    EXPECT_FALSE(facade().CheckAddress(stranger));
    EXPECT_EQ(facade().TryGetAccountID(stranger), UINT64_MAX);
    // a2 is the last account written, so a2 + 1 is the first number past the end; UINT64_MAX is
    // also what TryGetAccountID returns for a stranger, so that result can be passed on without a
    // check.
    EXPECT_EQ(facade().TryGetPublicKey(a2 + 1), TPublicKey{});
    EXPECT_EQ(facade().TryGetPublicKey(UINT64_MAX), TPublicKey{});
    EXPECT_EQ(facade().TryGetBalance(stranger, "TVRC"), -1);
    EXPECT_EQ(facade().TryGetBalance(AddressOf(1), "NONE"), -1);
    EXPECT_EQ(facade().TryGetBalanceString(stranger, "TVRC"), "");
    EXPECT_EQ(facade().TryGetBalanceString(AddressOf(1), "NONE"), "");
    EXPECT_EQ(facade().TryGetBalanceAllString(stranger), "");
    EXPECT_EQ(facade().TryGetAccTokensCount(stranger.ToString()), 0u);
    EXPECT_EQ(facade().TryGetReceivedAmountAllTime(a2 + 1, t1), 0);
    EXPECT_EQ(facade().TryGetSentAmountAllTime(UINT64_MAX, t1), 0);
    // Comparing the serialized bytes covers every field of the record at once and pins its length
    // of 128 bytes as well.
    EXPECT_EQ(facade().TryGetAccountInfo(stranger).ToBytes(), TBytes(128, 0));
    EXPECT_EQ(facade().TryGetAccRegDate(stranger), 0);

    // Number 0 counts as existing because the chain starts with a genesis block; the accepted
    // range ends at the last block, a2.
    EXPECT_TRUE(facade().CheckAnyID(TTypesChain::Accounts, 0));
    EXPECT_TRUE(facade().CheckAnyID(TTypesChain::Accounts, a2));
    EXPECT_FALSE(facade().CheckAnyID(TTypesChain::Accounts, a2 + 1));
    // For these two kinds the answer is true even for 999, though this test writes no such blocks.
    EXPECT_TRUE(facade().CheckAnyID(TTypesChain::VoteRequest, 999));
    EXPECT_TRUE(facade().CheckAnyID(TTypesChain::FastIndex, 999));
}

TEST_F(QueriesTest, AccountsAndBalances) {
    EXPECT_TRUE(facade().CheckAddress(AddressOf(1)));
    EXPECT_EQ(facade().TryGetAccountID(AddressOf(2)), a2);
    TPublicKey key;
    // Matches the second argument of Account(AddressOf(2), 2): the fixture fills the key with that
    // byte.
    key.data.fill(2);
    EXPECT_EQ(facade().TryGetPublicKey(a2), key);
    EXPECT_EQ(facade().TryGetAccountInfo(AddressOf(2)).PublicKey, key);
    EXPECT_EQ(facade().TryGetAccountInfo(AddressOf(2)).Address, AddressOf(2));
    EXPECT_EQ(facade().TryGetAccRegDate(AddressOf(1)), 1700000000);  // the first block written
    EXPECT_EQ(facade().TryGetAccRegDate(AddressOf(2)), 1700000060);

    // 350000000 units with 8 decimals are 3.5. The result is a double, and 3.5 and 10.5 are
    // exactly representable, so plain equality works here.
    EXPECT_EQ(facade().TryGetBalance(AddressOf(1), "TVRC"), 3.5);
    EXPECT_EQ(facade().TryGetBalanceString(AddressOf(1), "TVRC"), "3.5");
    EXPECT_EQ(facade().TryGetBalance(AddressOf(1), "TOKB"), 10.5);
    EXPECT_EQ(facade().TryGetBalance(AddressOf(2), "TOKB"), 0);
    EXPECT_EQ(facade().TryGetBalanceString(AddressOf(2), "TOKB"), "0");
    EXPECT_EQ(facade().TryGetAccTokensCount(AddressOf(1).ToString()), 2u);
    // The emptied TOKB balance no longer counts as a token of the second account; only TVRC is
    // left.
    EXPECT_EQ(facade().TryGetAccTokensCount(AddressOf(2).ToString()), 1u);

    // A transfer to oneself counts on both sides.
    EXPECT_EQ(facade().TryGetReceivedAmountAllTime(a1, t1), 5.000001);
    // 150000000 sent to a2 plus 100 sent to itself are 150000100 units, or 1.500001. The received
    // side is 500000000 + 100 in the same way.
    EXPECT_EQ(facade().TryGetSentAmountAllTime(a1, t1), 1.500001);
    EXPECT_EQ(facade().TryGetReceivedAmountAllTime(a2, t2), 10.5);
    EXPECT_EQ(facade().TryGetSentAmountAllTime(a2, t2), 10.5);
    // The second account has only received t1. A known account with nothing sent gives 0, the same
    // answer as an unknown one.
    EXPECT_EQ(facade().TryGetSentAmountAllTime(a2, t1), 0);
    // Only the decimals of the token are applied: 150 units with 2 decimals are 1.5.
    EXPECT_EQ(facade().GetVolumeFromAmountToken(150, t2), 1.5);
}

// Two transfers of 2^64 - 1 add up to 2^65 - 2. A 64-bit sum would wrap to 2^64 - 2, about half of
// the expected value, so the adding has to be done in a wider type before the conversion to
// double.
TEST_F(QueriesTest, SumsAreExactBeyondSixtyFourBits) {
    const uint64_t big = Token("BIGT", 0);
    Transfer(0, a1, big, UINT64_MAX);
    Transfer(0, a2, big, UINT64_MAX);
    EXPECT_EQ(facade().TryGetSentAmountAllTime(0, big), 36893488147419103230.0);
    EXPECT_EQ(facade().TryGetReceivedAmountAllTime(a1, big), 18446744073709551615.0);
}

TEST_F(QueriesTest, BalanceLinesByteForByte) {
    const uint64_t a3 = Account(AddressOf(3), 3);
    // The `s` suffix is needed because each symbol is followed by a zero byte; a plain C string
    // would end there and the comparison would stop after the first symbol. The QM line closes the
    // text, with 1 for an account that has a mining right.
    EXPECT_EQ(facade().TryGetBalanceAllString(AddressOf(1)),
              " TVRC\0 3.5  \r\n TOKB\0 10.5  \r\n QM    1  \r\n"s);
    // TOKB has no line here since its balance went back to zero.
    EXPECT_EQ(facade().TryGetBalanceAllString(AddressOf(2)), " TVRC\0 1.5  \r\n QM    1  \r\n"s);
    // Token 1 always has its line; no right, no balance.
    EXPECT_EQ(facade().TryGetBalanceAllString(AddressOf(3)), " TVRC\0 0  \r\n QM    0  \r\n"s);
    // Gives the third account a token other than token 1: its line comes between the permanent
    // TVRC line and the closing QM line.
    const uint64_t t3 = Token("ZERO", 0);
    Transfer(0, a3, t3, 7);
    EXPECT_EQ(facade().TryGetBalanceAllString(AddressOf(3)), " TVRC\0 0  \r\n ZERO\0 7  \r\n QM    0  \r\n"s);
}

TEST_F(QueriesTest, IncrementalAccountList) {
    const auto first = facade().TryGetAccounts({});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (TAccountInfo{a1, AddressOf(1), 1700000000}));
    EXPECT_EQ(first[1], (TAccountInfo{a2, AddressOf(2), 1700000060}));
    // A list that is already complete comes back unchanged, without duplicates.
    EXPECT_EQ(facade().TryGetAccounts(first), first);
    const uint64_t a3 = Account(AddressOf(3));
    // The earlier list is handed over in reverse; the answer must still be in block order with the
    // new account at the end.
    const auto more = facade().TryGetAccounts({first[1], first[0]});
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[0], first[0]);
    EXPECT_EQ(more[2].BlockID, a3);
    EXPECT_EQ(facade().TryGetAccounts(more), more);
}

TEST_F(QueriesTest, Tokens) {
    // Token numbers are block numbers, so the first token written is 1. An unknown symbol gives 0,
    // which is also the number of the genesis token, so 0 has to be read as "none".
    EXPECT_EQ(facade().TryGetTokenID(TSymbol::FromString("TVRC")), 1u);
    EXPECT_EQ(facade().TryGetTokenID(TSymbol::FromString("NONE")), 0u);
    EXPECT_EQ(facade().TryGetTokenSymbol(t2), TSymbol::FromString("TOKB"));
    EXPECT_EQ(facade().TryGetTokenDecimals(t2), 2u);
    EXPECT_EQ(facade().TryGetTokenDecimals(0), 0u);
    EXPECT_EQ(facade().TryGetTokenDecimals(99), 0u);
    EXPECT_EQ(facade().TryGetTokenInfo("TOKB").Decimals, 2u);
    EXPECT_EQ(facade().TryGetTokenInfo("NONE").ToBytes(), TBytes(70, 0));

    const auto all = facade().TryGetTokenInfoAll();
    // Three entries for two tokens: this list includes the all-zero record of the genesis token,
    // so its index equals the token number. TryGetTokensInfo below leaves that record out.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].ToBytes(), TBytes(70, 0));
    EXPECT_EQ(all[1].Symbol, TSymbol::FromString("TVRC"));
    EXPECT_EQ(all[2].Symbol, TSymbol::FromString("TOKB"));

    const auto list = facade().TryGetTokensInfo({});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Symbol, TSymbol::FromString("TVRC"));
    EXPECT_EQ(facade().TryGetTokensInfo(list).size(), 2u);
    Token("EARL", 1, 5);  // an earlier time stamp sorts first
    // The new token has time 5, so it goes to the front although its block number is the highest.
    // The order here is by time stamp, unlike the block order of the account list.
    const auto more = facade().TryGetTokensInfo({list[1], list[0]});
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[0].Symbol, TSymbol::FromString("EARL"));
    EXPECT_EQ(more[1].Symbol, TSymbol::FromString("TVRC"));
    EXPECT_EQ(facade().TryGetTokensInfo(more).size(), 3u);

    // Reduces the owner records to their addresses, keeping the order in which they were returned.
    auto symbols = [](const std::vector<TAccountInfoV0>& owners) {
        std::vector<THash> out;
        for (const auto& o : owners) out.push_back(o.Address);
        return out;
    };
    EXPECT_EQ(symbols(facade().TryGetTokenOwners(TSymbol::FromString("TVRC"))),
              (std::vector<THash>{AddressOf(1), AddressOf(2)}));
    // a2 once held TOKB but sent it all on, so only accounts with something left are owners.
    EXPECT_EQ(symbols(facade().TryGetTokenOwners(TSymbol::FromString("TOKB"))), (std::vector<THash>{AddressOf(1)}));
    EXPECT_TRUE(facade().TryGetTokenOwners(TSymbol::FromString("NONE")).empty());

    // The transfer of a1 to itself counts once: 0 to a1, a1 to a2 and a1 to a1 make three.
    EXPECT_EQ(facade().TryGetTokenTransCount(TSymbol::FromString("TVRC")), 3u);  // versions 0 and 1
    EXPECT_EQ(facade().TryGetTokenTransCount(TSymbol::FromString("TOKB")), 2u);
    EXPECT_EQ(facade().TryGetTokenTransCount(TSymbol::FromString("NONE")), 0u);
    // The zero symbol is that of token 0 and of every number no token has.
    Transfer(0, a1, 0, 1);
    // No token has the number 77, so this transfer is counted together with the one of token 0 and
    // the total is 2.
    Transfer(0, a1, 77, 1);
    EXPECT_EQ(facade().TryGetTokenTransCount(TSymbol{}), 2u);
}

TEST_F(QueriesTest, MiningRights) {
    EXPECT_EQ(facade().TryGetCountQM(), 2u);
    EXPECT_TRUE(facade().TryGetFunctionAboutOwningQM(a1));
    EXPECT_TRUE(facade().TryCheckAccIDByMining(a2));
    EXPECT_FALSE(facade().TryGetFunctionAboutOwningQM(a2 + 1));
    EXPECT_FALSE(facade().TryCheckAccIDByMining(0));

    // Addresses whose texts differ first in a letter's case: "3a1..." < "3B1..."
    // < "3b2..." when case is ignored, though "B" < "a" < "b" by code.
    const std::string ones(41, '1');
    // Accounts are registered in the order y, z, x and rights written in the order z, x, y.
    // Neither equals the expected x, y, z, so only real sorting by text can pass.
    const std::string x = "3a1" + ones, y = "3B1" + ones, z = "3b2" + ones;
    // Stops the test if a crafted text does not survive the way through THash; the filter further
    // down compares texts and would otherwise find nothing.
    for (const std::string& text : {x, y, z}) ASSERT_EQ(THash::FromString(text).ToString(), text);
    const uint64_t ay = Account(THash::FromString(y));
    const uint64_t az = Account(THash::FromString(z));
    const uint64_t ax = Account(THash::FromString(x));
    MiningRight(az);
    MiningRight(ax);
    MiningRight(ay);
    std::vector<std::string> texts;
    for (const THash& h : facade().TryGetMiningInfo()) texts.push_back(h.ToString());
    // The two fixture addresses may fall anywhere among them.
    ASSERT_EQ(texts.size(), 5u);
    // Keeps the relative order of the result while dropping the two fixture addresses.
    std::vector<std::string> crafted;
    for (const auto& t : texts)
        if (t == x || t == y || t == z) crafted.push_back(t);
    EXPECT_EQ(crafted, (std::vector<std::string>{x, y, z}));
}

TEST_F(QueriesTest, RewardRuns) {
    // Without any reward the time is 0 and the list is empty.
    EXPECT_EQ(facade().TryGetLastMined(), 0);
    EXPECT_TRUE(facade().TryGetMinedInfo2({}).empty());
    Mined(a1, 40, 2000);
    Mined(a2, 50, 1000);
    // The entry written last counts, even though its time 1000 is less than the 2000 before it.
    EXPECT_EQ(facade().TryGetLastMined(), 1000);
    const auto runs = facade().TryGetMinedInfo2({});
    ASSERT_EQ(runs.size(), 2u);
    // Time decides the order: the entry of 1000 comes first although it was written second and has
    // the higher block number.
    EXPECT_EQ(runs[0], (TMinedInfo{AddressOf(2), 50, 1000}));
    EXPECT_EQ(runs[1], (TMinedInfo{AddressOf(1), 40, 2000}));
    EXPECT_EQ(facade().TryGetMinedInfo2(runs), runs);
}

TEST_F(QueriesTest, Services) {
    EXPECT_EQ(facade().TryGetServiceID("weather"), svc);
    EXPECT_EQ(facade().TryGetServiceID(""), 0u);
    EXPECT_EQ(facade().TryGetServiceID("tides"), 0u);
    EXPECT_EQ(facade().TryGetServiceInfo(svc).Name, TName::FromString("weather"));
    EXPECT_EQ(facade().TryGetServiceInfo(0).ToBytes(), TBytes(48, 0));
    // Unlike the other lookups, a service number past the end throws, while number 0 gives the
    // zero record of the genesis block.
    EXPECT_THROW(facade().TryGetServiceInfo(svc + 1), std::runtime_error);

    const auto results = facade().TryGetServiceDataByID(svc);
    ASSERT_EQ(results.size(), 3u);
    // The payloads 1, 2, 3 show that write order is kept and that the result with payload 9 was
    // left out.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(results[i].ServiceResultInfo.Data[0], i + 1);
    // Results are found by the number they carry; the service need not be registered.
    EXPECT_EQ(facade().TryGetServiceDataByID(svc + 5).size(), 1u);
    EXPECT_TRUE(facade().TryGetServiceDataByID(svc + 1).empty());
    // Written after the first query, so an answer remembered from then would still have three
    // entries.
    ServiceResult(svc, 4);
    EXPECT_EQ(facade().TryGetServiceDataByID(svc).size(), 4u);

    const auto list = facade().TryGetServices({});
    // The genesis service is not listed, so the list has one entry.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(facade().TryGetServices(list).size(), 1u);
    Service("tides");
    const auto more = facade().TryGetServices(list);
    ASSERT_EQ(more.size(), 2u);
    EXPECT_EQ(more[1].Name, TName::FromString("tides"));
    EXPECT_EQ(facade().TryGetServices(more).size(), 2u);
}

TEST_F(QueriesTest, MainRegistrationsListEachVersionZeroBlockOnce) {
    EXPECT_TRUE(facade().TryGetMainInfo2({}).empty());
    const uint64_t m1 = Main(1, 1);
    // A version 1 block between two of version 0. It takes a block number but must not appear in
    // the list, so the second entry is m3.
    Main(3, 1, 1);
    const uint64_t m3 = Main(3, 2);
    const auto first = facade().TryGetMainInfo2({});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].MainChainID, m1);
    EXPECT_EQ(first[0].IDChain, 1);
    EXPECT_EQ(first[0].IDBlock, 1);
    // The time is taken from the block header, so it is compared with the chain itself rather than
    // with a fixed number.
    EXPECT_EQ(first[0].UnixTime, link.MainChain->GetBlock(m1)->Header.UnixTime);
    EXPECT_EQ(first[0].WitnessID, 1u);
    EXPECT_EQ(first[1].MainChainID, m3);
    EXPECT_EQ(facade().TryGetMainInfo2(first), first);

    Main(3, 3, 1);
    const uint64_t m5 = Main(2, 1);
    // Again given in reverse: the earlier entries must neither be repeated nor hide m5, and the
    // version 1 block before it is skipped.
    const auto more = facade().TryGetMainInfo2({first[1], first[0]});
    ASSERT_EQ(more.size(), 3u);
    EXPECT_EQ(more[2].MainChainID, m5);
    EXPECT_EQ(facade().TryGetMainInfo2(more), more);
}
