// The transfer queries and the main-chain state on one small fixture: two
// accounts, two tokens, transfers of both block versions with owner
// signatures of their own, a service with results.
#include <gtest/gtest.h>

#include "chain/BlockText.h"
#include "facade/FacadeFixture.h"

namespace {

using namespace std::string_literals;

// A signature whose leading eight bytes are `lead` and the rest `rest`.
TSignedHash Sign(uint8_t lead, uint8_t rest) {
    TSignedHash s;
    s.data.fill(rest);
    // Sign(2, 2), Sign(2, 7) and Sign(2, 8) thus agree in their first eight bytes and differ only
    // after them, which the signature test relies on.
    for (size_t i = 0; i < 8; ++i) s.data[i] = lead;
    return s;
}

struct TransferQueriesTest : FacadeFixture {
    uint64_t a1 = 0, a2 = 0, t1 = 0, t2 = 0;
    // Block numbers and their header times.
    uint64_t mint = 0, send = 0, back = 0, self = 0;
    // The header time of `send`, kept because several tests use it as a limit or to derive the
    // record's time.
    int64_t sendTime = 0;

    // A transfer block of AVersion whose record carries ASign and a time
    // of its own, an hour before the block's.
    uint64_t SignedTransfer(uint64_t from, uint64_t to, uint64_t token, uint64_t amount, uint8_t version,
                            const TSignedHash& sign) {
        TTransferTrxV0 t;
        // The hour of difference shows which of the two times a query returns. Tests expect
        // exactly sendTime - 3600, so the clock must not move between this line and the writing of
        // the block.
        t.TransferInfo = {{}, platform::UnixSecondsNow() - 3600, from, to, amount, token};
        t.OwnerSign = sign;
        return WriteTransfer(t, version);
    }
    // Read straight from the chain, so expectations do not depend on the facade. The block must
    // exist, as the result is used without a check.
    THash HashOf(uint64_t n) { return link.TransfersChain->GetBlock(n)->Header.CurrentHash; }
    int64_t TimeOf(uint64_t n) { return link.TransfersChain->GetBlock(n)->Header.UnixTime; }

    void SetUp() override {
        a1 = Account(AddressOf(1), 1);
        a2 = Account(AddressOf(2), 2);
        t1 = Token("TVRC", 8);
        t2 = Token("TOKB", 2);
        // Five transfers become blocks 1 to 5. `send` and `back` have version 1 and the others
        // version 0, so each history mixes both. The two accounts and two tokens before them make
        // `mint` the fifth block written overall.
        mint = SignedTransfer(0, a1, t1, 500000000, 0, Sign(1, 1));
        send = SignedTransfer(a1, a2, t1, 150000000, 1, Sign(2, 2));
        sendTime = TimeOf(send);
        // Block 3; it has no field of its own and the tests write its number out.
        SignedTransfer(0, a2, t2, 1050, 0, Sign(3, 3));
        back = SignedTransfer(a2, a1, t2, 1050, 1, Sign(4, 4));
        self = SignedTransfer(a1, a1, t1, 100, 0, Sign(5, 5));
    }
};

}  // namespace

TEST_F(TransferQueriesTest, MainChainState) {
    EXPECT_EQ(facade().MainChainCount(), 0u);
    THash genesis;
    // Without any main block the last hash is that of the genesis block, whose bytes all equal the
    // network's number.
    genesis.data.fill(static_cast<uint8_t>(TNET::TESTNET));
    EXPECT_EQ(facade().GetMainLastblocHash(), genesis);

    Main(3, 1);
    Main(3, 2, 1);
    // MainChainCnt returns a stored figure that the calls of MainChainCount refresh, so the two
    // new blocks show only after the next line. Swapping these checks would hide the difference.
    EXPECT_EQ(facade().MainChainCnt(), 0u);  // kept as last read
    EXPECT_EQ(facade().MainChainCount(), 2u);
    EXPECT_EQ(facade().MainChainCnt(), 2u);
    // The last block counts whatever its version; here it is the one of version 1.
    EXPECT_EQ(facade().GetMainLastblocHash(), link.MainChain->GetBlock(2)->Header.CurrentHash);
}

TEST_F(TransferQueriesTest, ServiceData) {
    const uint64_t svc = Service("weather");
    ServiceResult(svc, 1);
    // A result of another number between the two, which must be left out without disturbing their
    // order.
    ServiceResult(svc + 1, 9);
    ServiceResult(svc, 2);
    const auto results = facade().GetServiceData(svc);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].ServiceResultInfo.Data[0], 1);
    EXPECT_EQ(results[1].ServiceResultInfo.Data[0], 2);
    EXPECT_TRUE(facade().GetServiceData(svc + 7).empty());
}

TEST_F(TransferQueriesTest, HistoryTexts) {
    const std::string zero = THash{}.ToString();  // account 0 has the address of 32 zero bytes
    const std::string x1 = AddressOf(1).ToString(), x2 = AddressOf(2).ToString();
    // One history entry is six texts in a row: sender, receiver, amount, symbol, time and block
    // hash. The answer is one flat list, so entry k starts at index 6 * k.
    auto row = [&](uint64_t n, const std::string& from, const std::string& to, const std::string& amount,
                   const std::string& symbol) {
        // Time and hash come from the block itself, so a row needs only its number and the parts
        // that depend on who is asking.
        return std::vector<std::string>{from, to, amount, symbol, UtcDateTimeText(TimeOf(n)), HashOf(n).ToString()};
    };
    // Flattens the rows into the single list the facade returns.
    auto join = [](std::initializer_list<std::vector<std::string>> rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.insert(out.end(), r.begin(), r.end());
        return out;
    };
    // Token 0: every token, each amount with its own decimals; a sent amount
    // has a "-", a transfer to oneself is one received line.
    EXPECT_EQ(facade().GetTransactionHistory(a1, 0),
              join({row(mint, zero, x1, "5", "TVRC\0"s), row(send, x1, x2, "-1.5", "TVRC\0"s),
                    row(back, x2, x1, "10.5", "TOKB\0"s), row(self, x1, x1, "0.000001", "TVRC\0"s)}));
    // With a token given, only its transfers remain. The same block `back` reads "-10.5" here and
    // "10.5" for the first account, since the sign depends on the account asked about.
    EXPECT_EQ(facade().GetTransactionHistory(a2, t2),
              join({row(3, zero, x2, "10.5", "TOKB\0"s), row(back, x2, x1, "-10.5", "TOKB\0"s)}));
    // The fifth block written, four minutes after the first.
    EXPECT_EQ(facade().GetTransactionHistory(a1, 0).at(4), "14.11.2023 22:17:20");
    // An unknown account or token gives an empty list, not an error.
    EXPECT_TRUE(facade().GetTransactionHistory(a2 + 1, 0).empty());
    EXPECT_TRUE(facade().GetTransactionHistory(a1, 99).empty());

    EXPECT_EQ(facade().TryGetTransCount(a1, 0), 4u);
    // mint, send and self; the transfer to oneself counts once.
    EXPECT_EQ(facade().TryGetTransCount(a1, t1), 3u);
    EXPECT_EQ(facade().TryGetTransCount(a2, t2), 2u);
    EXPECT_EQ(facade().TryGetTransCount(a2 + 1, 0), 0u);
}

TEST_F(TransferQueriesTest, InfoByHash) {
    // Looked up by hash with no account in view, so the amount is filled in as sent and the
    // received side stays at zero.
    const TTransHistoryItem item = facade().TryGetTransInfo(HashOf(send));
    EXPECT_EQ(item.datetime, sendTime);  // the block's time, not the record's
    EXPECT_EQ(item.block_number, send);
    EXPECT_EQ(item.Afrom, AddressOf(1));
    EXPECT_EQ(item.Ato, AddressOf(2));
    EXPECT_EQ(item.Hash, HashOf(send));
    EXPECT_EQ(item.Token, TSymbol::FromString("TVRC"));
    // 150000000 units at 8 decimals; the text form has no minus sign, unlike the history.
    EXPECT_EQ(item.sent, 1.5);
    EXPECT_EQ(item.sentstr, "1.5");
    EXPECT_EQ(item.received, 0);
    EXPECT_EQ(item.receivedstr, "0");
    EXPECT_EQ(item.fee, 0);
    // Issued amounts come from account 0, whose address is all zero.
    EXPECT_EQ(facade().TryGetTransInfo(HashOf(mint)).Afrom, THash{});

    // A hash of another chain's block, or of none: the all-zero item.
    for (const THash& other : {link.AccountsChain->GetBlock(a1)->Header.CurrentHash, AddressOf(9), THash{}}) {
        const TTransHistoryItem none = facade().TryGetTransInfo(other);
        EXPECT_EQ(none.datetime, 0);
        EXPECT_EQ(none.block_number, 0u);
        EXPECT_EQ(none.Hash, THash{});
        // Empty texts tell "nothing found" from a found transfer, whose unused side reads "0".
        EXPECT_EQ(none.sentstr, "");
        EXPECT_EQ(none.receivedstr, "");
    }
}

TEST_F(TransferQueriesTest, InfoByOwnerSignature) {
    // Thirteen texts: the signature, then six pairs of name and value. The time is the record's
    // own and the amount is in raw units, both unlike the lookup by hash. The block hash comes
    // last, at index 12, which the checks below use.
    const std::vector<std::string> expected = {Sign(2, 2).ToString(),
                                               "DateTimeUnix",
                                               std::to_string(sendTime - 3600),
                                               "DirectFrom",
                                               std::to_string(a1),
                                               "DirectTo",
                                               std::to_string(a2),
                                               "Amount",
                                               "150000000",
                                               "TokenID",
                                               std::to_string(t1),
                                               "Hash",
                                               HashOf(send).ToString()};
    EXPECT_EQ(facade().TryGetTransInfoByOwnerSign(Sign(2, 2).ToString()), expected);  // version 1
    EXPECT_EQ(facade().TryGetTransInfoByOwnerSign(Sign(1, 1).ToString()).at(12), HashOf(mint).ToString());  // 0
    EXPECT_TRUE(facade().TryGetTransInfoByOwnerSign(Sign(9, 9).ToString()).empty());
    // No transfer with a zero signature has been written yet, so the empty text finds nothing;
    // further down the same call finds one.
    EXPECT_TRUE(facade().TryGetTransInfoByOwnerSign("").empty());

    // Signatures that share their leading bytes are told apart by the rest;
    // of two equal ones the first is found; "" is the zero signature.
    const uint64_t twin = SignedTransfer(a1, a2, t1, 1, 0, Sign(2, 7));
    // Carries the same signature as `twin` but is written later, so it must not be the one
    // returned.
    SignedTransfer(a1, a2, t1, 2, 1, Sign(2, 7));
    const uint64_t unsigned1 = SignedTransfer(a1, a2, t1, 3, 0, TSignedHash{});
    SignedTransfer(a1, a2, t1, 4, 0, TSignedHash{});
    // The first block with these leading bytes is still found now that two more share them.
    EXPECT_EQ(facade().TryGetTransInfoByOwnerSign(Sign(2, 2).ToString()), expected);
    EXPECT_EQ(facade().TryGetTransInfoByOwnerSign(Sign(2, 7).ToString()).at(12), HashOf(twin).ToString());
    // Three blocks share these leading bytes but none the rest, so a lookup that stopped at the
    // first eight bytes would give a wrong hit.
    EXPECT_EQ(facade().TryGetTransInfoByOwnerSign(Sign(2, 8).ToString()), std::vector<std::string>{});
    EXPECT_EQ(facade().TryGetTransInfoByOwnerSign("").at(12), HashOf(unsigned1).ToString());
}

TEST_F(TransferQueriesTest, AccountHistoryInATimeSpan) {
    // Reduces the items to their block numbers, which shows both selection and order.
    auto numbers = [](const std::vector<TTransHistoryItem>& items) {
        std::vector<uint64_t> out;
        for (const auto& i : items) out.push_back(i.block_number);
        return out;
    };
    // The widest possible span, so nothing is left out because of its time.
    const auto all = facade().TryGetTransactionHistoryItems(a1, INT64_MIN, INT64_MAX);
    EXPECT_EQ(numbers(all), (std::vector<uint64_t>{mint, send, back, self}));
    for (const auto& i : all) {
        // In this list both sides carry the same amount, whichever way the transfer went;
        // direction has to be read from the addresses.
        EXPECT_EQ(i.received, i.sent);
        EXPECT_EQ(i.receivedstr, i.sentstr);
    }
    EXPECT_EQ(all[1].sentstr, "1.5");
    EXPECT_EQ(all[2].sentstr, "10.5");
    // Both limits are included: a span of a single second still finds the block of that second.
    EXPECT_EQ(numbers(facade().TryGetTransactionHistoryItems(a1, sendTime, sendTime)),
              (std::vector<uint64_t>{send}));
    // Block 3 lies between the two in time but does not involve a1, so it is missing.
    EXPECT_EQ(numbers(facade().TryGetTransactionHistoryItems(a1, sendTime, TimeOf(back))),
              (std::vector<uint64_t>{send, back}));
    // A span that ends before it starts is empty.
    EXPECT_TRUE(facade().TryGetTransactionHistoryItems(a1, sendTime + 1, sendTime).empty());
    EXPECT_TRUE(facade().TryGetTransactionHistoryItems(a2 + 1, INT64_MIN, INT64_MAX).empty());
}

TEST_F(TransferQueriesTest, AllTransfersAndByToken) {
    auto numbers = [](const std::vector<TTransHistoryItem>& items) {
        std::vector<uint64_t> out;
        for (const auto& i : items) out.push_back(i.block_number);
        return out;
    };
    const auto first = facade().TryGetTransactions({});
    EXPECT_EQ(numbers(first), (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    // Here the received side stays at zero, as in the lookup by hash and unlike the account
    // history.
    EXPECT_EQ(first[1].received, 0);
    EXPECT_EQ(first[1].receivedstr, "0");
    // The previous list given back in another order: the same, sorted.
    std::vector<TTransHistoryItem> shuffled = {first[3], first[0], first[4], first[2], first[1]};
    // The earlier items are sorted by block number, so the caller may hand them over in any order.
    EXPECT_EQ(numbers(facade().TryGetTransactions(shuffled)), numbers(first));
    const uint64_t later = SignedTransfer(a2, a1, t1, 1, 1, Sign(6, 6));
    // Only the new transfer is added to the five already given.
    const auto more = facade().TryGetTransactions(first);
    EXPECT_EQ(numbers(more), (std::vector<uint64_t>{1, 2, 3, 4, 5, later}));
    EXPECT_EQ(more.back().Hash, HashOf(later));

    // Includes `later`, which was written after the earlier lists were read.
    EXPECT_EQ(numbers(facade().TryGetAllTransactionsBySymbol(TSymbol::FromString("TVRC"))),
              (std::vector<uint64_t>{mint, send, self, later}));
    EXPECT_EQ(numbers(facade().TryGetAllTransactionsBySymbol(TSymbol::FromString("TOKB"))),
              (std::vector<uint64_t>{3, back}));
    // An unknown symbol lists the transfers of token 0.
    EXPECT_TRUE(facade().TryGetAllTransactionsBySymbol(TSymbol::FromString("NONE")).empty());
    // The same unknown symbol was empty just before; with a transfer of token 0 on the chain it
    // now returns that one, so a non-empty answer does not prove that the symbol exists.
    const uint64_t tokenless = SignedTransfer(0, a1, 0, 1, 0, Sign(7, 7));
    EXPECT_EQ(numbers(facade().TryGetAllTransactionsBySymbol(TSymbol::FromString("NONE"))),
              (std::vector<uint64_t>{tokenless}));
}
