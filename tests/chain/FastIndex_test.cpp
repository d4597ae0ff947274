#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AppCore/Types.h"
#include "chain/ChainTypes.h"
#include "chain/FastIndexAccount.h"
#include "chain/FastIndexBalances.h"
#include "chain/FastIndexService.h"
#include "chain/FastIndexTokens.h"
#include "chain/FlatMap.h"
#include "chain/ChainFixture.h"

namespace {

// Keys of each positional index made from a short text; "" gives the zero key.
THash AccountKey(const std::string& s) {
    THash h;
    for (size_t i = 0; i < s.size() && i < h.data.size(); ++i) h.data[i] = static_cast<uint8_t>(s[i]);
    return h;
}
TSymbol TokenKey(const std::string& s) { return TSymbol::FromString(s); }
TName ServiceKey(const std::string& s) { return TName::FromString(s); }

// The same run against each positional index: a new index, three records (the
// third repeating the first key), lookups, then the files loaded again.
template <class Index, class MakeKey>
void CheckPositional(const char* name, uint64_t imageSize, uint64_t missing, MakeKey key) {
    SCOPED_TRACE(name);
    using Key = decltype(key(""));
    TempFolder dir;
    {
        Index idx(name, dir.path.string());
        EXPECT_EQ(FileSize(dir.File(name)), imageSize);
        EXPECT_EQ(FileSize(dir.File(std::string(name) + "Index")), 14u);
        EXPECT_EQ(idx.GetLastID(), 0u);
        EXPECT_EQ(idx.GetName(0), Key{});
        EXPECT_EQ(idx.GetID(key("alpha")), missing);

        ASSERT_TRUE(idx.SetData(1, key("alpha")));
        ASSERT_TRUE(idx.SetData(2, key("beta")));
        ASSERT_TRUE(idx.SetData(3, key("alpha")));  // the chains refuse this; the index keeps the first
        EXPECT_EQ(idx.GetID(key("alpha")), 1u);
        EXPECT_EQ(idx.GetID(key("beta")), 2u);
        EXPECT_EQ(idx.GetName(2), key("beta"));
        EXPECT_EQ(idx.GetName(4), Key{});
        EXPECT_EQ(idx.GetLastID(), 3u);
        idx.Commit();
        EXPECT_TRUE(idx.Checkpoint());
    }
    EXPECT_EQ(FileSize(dir.File(name)), imageSize * 4);
    Index again(name, dir.path.string());
    EXPECT_FALSE(again.Damaged());
    EXPECT_EQ(again.GetLastID(), 3u);
    EXPECT_EQ(again.GetID(key("alpha")), 1u);
    EXPECT_EQ(again.GetID(key("beta")), 2u);
    EXPECT_EQ(again.GetName(3), key("alpha"));
    EXPECT_EQ(again.GetID(key("gamma")), missing);

    // A record that does not describe the id of its position makes the
    // index one to build again; Reset starts it afresh.
    TBytes bytes = ReadFileBytes(dir.File(name));
    bytes[2 * imageSize + THeader::Size] = 9;  // record 2 now claims id 9
    WriteFileBytes(dir.File(name), bytes);
    Index damaged(name, dir.path.string());
    EXPECT_TRUE(damaged.Damaged());
    damaged.Reset();
    EXPECT_FALSE(damaged.Damaged());
    EXPECT_EQ(damaged.GetLastID(), 0u);
    EXPECT_EQ(damaged.GetID(key("alpha")), missing);
    EXPECT_EQ(FileSize(dir.File(name)), imageSize);
}

}  // namespace

TEST(FastIndexPositional, LookupsReloadAndDamage) {
    CheckPositional<TFastIndexAccount>("AccountChain", 162, UINT64_MAX, AccountKey);
    CheckPositional<TFastIndexTokens>("TokensChain", 138, 0, TokenKey);
    CheckPositional<TFastIndexService>("ServicesChain", 162, 0, ServiceKey);
}

TEST(FastIndexPositional, ImageZeroAndItsAnswers) {
    TempFolder dir;
    TFastIndexAccount acc("AccountChain", dir.path.string());
    TFastIndexTokens tok("TokensChain", dir.path.string());
    TFastIndexService svc("ServicesChain", dir.path.string());
    // The genesis account answers the zero address; no token or service is 0.
    EXPECT_EQ(acc.GetID(THash{}), 0u);
    EXPECT_EQ(tok.GetID(TSymbol{}), 0u);
    EXPECT_EQ(svc.GetID(TName{}), 0u);

    const TBytes image = ReadFileBytes(dir.File("TokensChain"));
    ASSERT_EQ(image.size(), 138u);
    for (size_t i = 0; i < image.size(); ++i)
        EXPECT_EQ(image[i], i == 8 ? 9 : i == 9 ? 1 : 0) << "byte " << i;
}

TEST(FastIndexPositional, TokenIdsAreTheGivenIds) {
    TempFolder dir;
    TFastIndexTokens tok("TokensChain", dir.path.string());
    const TSymbol s = TSymbol::FromString("ABC");
    ASSERT_TRUE(tok.SetData(5, s));
    EXPECT_EQ(tok.GetID(s), 5u);
    EXPECT_EQ(tok.GetName(1), s);
    EXPECT_EQ(tok.GetName(0), TSymbol{});
    EXPECT_EQ(tok.GetName(2), TSymbol{});
    // Symbols are their 5 bytes: letter case counts.
    EXPECT_EQ(tok.GetID(TSymbol::FromString("abc")), 0u);
}

// Names match over all 32 bytes: blanks, control bytes and letter case count.
TEST(FastIndexPositional, ServiceNamesMatchOverAll32Bytes) {
    TempFolder dir;
    TFastIndexService svc("ServicesChain", dir.path.string());
    ASSERT_TRUE(svc.SetData(1, TName::FromString("weather")));
    ASSERT_TRUE(svc.SetData(2, TName::FromString("   ")));
    ASSERT_TRUE(svc.SetData(3, TName{}));
    const struct {
        std::string name;
        uint64_t id;
    } cases[] = {
        {"weather", 1},          {"weather ", 0},  {" weather", 0}, {std::string("weather\x01"), 0},
        {"Weather", 0},          {"   ", 2},       {"  ", 0},       {"", 3},
        {std::string(1, '\0'), 3}, {"rain", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(svc.GetID(TName::FromString(c.name)), c.id) << '"' << c.name << '"';
}

namespace {

std::vector<std::pair<uint64_t, uint64_t>> Pairs(const TBytes& all) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    ByteReader r(all);
    while (!r.AtEnd() && r.Ok()) {
        const auto token = r.Read<uint64_t>();
        const auto balance = r.Read<uint64_t>();
        out.emplace_back(token, balance);
    }
    EXPECT_TRUE(r.Done());
    return out;
}

// A start with the configured state `s` and the words `args`, seen while
// the chains open: the live node state is still Invalid.
struct NodeStateScope {
    NodeStateScope(TNodeState s, TStrings args)
        : oldState(NodeState.load()), oldArgs(ProgramArgs), oldSpeaker(InitialSpeaker.load()) {
        ProgramArgs = std::move(args);
        InitialSpeaker = InitialSpeakerOf(s);
        NodeState = TNodeState::Invalid;
    }
    ~NodeStateScope() {
        NodeState = oldState;
        ProgramArgs = oldArgs;
        InitialSpeaker = oldSpeaker;
    }
    TNodeState oldState;
    TStrings oldArgs;
    bool oldSpeaker;
};

}  // namespace

TEST(FastIndexBalances, CreditsDebitsAndImages) {
    TempFolder dir;
    const std::string file = dir.File("TransfersChain");
    TFastIndexBalances b("TransfersChain", dir.path.string());
    EXPECT_EQ(FileSize(file), 146u);
    // Account 0 begins with the all-zero record of image 0.
    EXPECT_EQ(Pairs(b.GetAllBalances(0)), (std::vector<std::pair<uint64_t, uint64_t>>{{0, 0}}));
    EXPECT_TRUE(b.GetAllBalances(7).empty());

    EXPECT_FALSE(b.SetData(7, 1, 30, false));  // a debit of a pair without a record changes nothing
    EXPECT_FALSE(b.BalanceExist(7, 1));
    b.Commit();
    EXPECT_TRUE(b.Checkpoint(0));
    EXPECT_EQ(FileSize(file), 146u);

    EXPECT_FALSE(b.SetData(7, 1, 100, true));
    EXPECT_FALSE(b.SetData(7, 1, 30, false));
    EXPECT_FALSE(b.SetData(7, 3, 5, true));
    EXPECT_EQ(b.GetBalance(7, 1), 70u);
    EXPECT_EQ(b.GetBalance(7, 2), 0u);
    EXPECT_EQ(Pairs(b.GetAllBalances(7)), (std::vector<std::pair<uint64_t, uint64_t>>{{1, 70}, {3, 5}}));
    b.Commit();
    EXPECT_TRUE(b.Checkpoint(4));
    EXPECT_EQ(FileSize(file), 3 * 146u);  // one image per pair

    // The stored image of the pair holds the balance last set.
    const TBytes bytes = ReadFileBytes(file);
    TBalancesIndex rec;
    ASSERT_TRUE(FromBytesExact(TByteView(bytes).subspan(146 + THeader::Size, 24), rec));
    EXPECT_EQ(rec, (TBalancesIndex{7, 1, 70}));
}

TEST(FastIndexBalances, WrapsAreReported) {
    TempFolder dir;
    TFastIndexBalances b("TransfersChain", dir.path.string());
    ASSERT_FALSE(b.SetData(4, 1, 10, true));
    ASSERT_FALSE(b.SetData(5, 1, UINT64_MAX - 1, true));

    struct Case {
        uint64_t from, to, amount;
        bool wraps;
    } cases[] = {
        {4, 6, 10, false},              // the whole balance
        {4, 6, 11, true},               // one unit more
        {4, 5, 1, false},               // the receiver reaches 2^64 - 1
        {4, 5, 2, true},                // and one past it
        {0, 5, 2, true},                // the issuer may send, but the credit still wraps
        {4, 0, 5, false},               // account 0 takes anything
        {5, 5, UINT64_MAX - 1, false},  // to oneself: debit first, then the credit
        {9, 6, 0, false},               // nothing from an account without a balance
    };
    for (const Case& c : cases)
        EXPECT_EQ(b.TransferWraps(c.from, c.to, 1, c.amount), c.wraps) << c.from << "->" << c.to << " " << c.amount;

    EXPECT_TRUE(b.SetData(4, 1, 11, false));  // the difference wraps, and the wrap is told
    EXPECT_EQ(b.GetBalance(4, 1), UINT64_MAX);
    EXPECT_TRUE(b.SetData(5, 1, 2, true));
    EXPECT_EQ(b.GetBalance(5, 1), 0u);
}

TEST(FastIndexBalances, InitialSpeakerAddsDebitsOfTokenOne) {
    TempFolder dir;
    TFastIndexBalances b("TransfersChain", dir.path.string());
    ASSERT_FALSE(b.SetData(0, 1, 50, true));
    ASSERT_FALSE(b.SetData(0, 2, 50, true));
    {
        NodeStateScope speaker(TNodeState::Speaker, {"init"});
        b.SetData(0, 1, 20, false);
        b.SetData(0, 2, 20, false);
        b.SetData(8, 1, 20, false);  // no record: nothing happens
    }
    EXPECT_EQ(b.GetBalance(0, 1), 70u);
    EXPECT_EQ(b.GetBalance(0, 2), 30u);
    EXPECT_FALSE(b.BalanceExist(8, 1));
    {
        NodeStateScope other(TNodeState::Speaker, {"-p", "init"});
        b.SetData(0, 1, 20, false);
    }
    EXPECT_EQ(b.GetBalance(0, 1), 50u);
    {
        NodeStateScope validator(TNodeState::Validator, {"init"});
        b.SetData(0, 1, 20, false);
    }
    EXPECT_EQ(b.GetBalance(0, 1), 30u);
}

TEST(FastIndexBalances, ReloadAndState) {
    TempFolder dir;
    std::vector<TBalancesIndex> before;
    {
        TFastIndexBalances b("TransfersChain", dir.path.string());
        EXPECT_EQ(b.AppliedThrough(), std::optional<uint64_t>(0));
        for (uint64_t i = 1; i <= 20; ++i) b.SetData(i % 7, i % 3, i * 10, true);
        for (uint64_t i = 1; i <= 20; ++i) b.SetData(i % 5, i % 3, i, false);
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(40));
        b.SetData(1, 1, 1, true);
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(41));
        before = b.Entries();
    }
    const std::string state = dir.File("TransfersChainState");
    {
        TFastIndexBalances b("TransfersChain", dir.path.string());
        EXPECT_FALSE(b.Damaged());
        EXPECT_EQ(b.Entries(), before);
        EXPECT_EQ(b.AppliedThrough(), std::optional<uint64_t>(41));
    }

    struct Case {
        const char* what;
        bool removeState;
        TBytes stateBytes;
    } cases[] = {
        {"no state beside a used index", true, {}},
        {"a flush that did not finish", false, {41, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a short state", false, {41, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removeState)
            std::filesystem::remove(state);
        else
            WriteFileBytes(state, c.stateBytes);
        TFastIndexBalances b("TransfersChain", dir.path.string());
        EXPECT_EQ(b.AppliedThrough(), std::nullopt);
        EXPECT_EQ(b.Entries(), before);
    }
    {
        TFastIndexBalances b("TransfersChain", dir.path.string());
        b.Reset();
        EXPECT_EQ(b.Entries(), (std::vector<TBalancesIndex>{TBalancesIndex{}}));
        EXPECT_EQ(b.AppliedThrough(), std::optional<uint64_t>(0));
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(0));
    }
    EXPECT_EQ(FileSize(dir.File("TransfersChain")), 146u);
}

// The files hold what the last checkpoint recorded in the state, never
// changes made after it: an index closed without one reopens as the last one
// left it.
TEST(FastIndexBalances, ClosingWithoutCheckpointKeepsTheLastState) {
    TempFolder dir;
    std::vector<TBalancesIndex> flushed;
    {
        TFastIndexBalances b("TransfersChain", dir.path.string());
        b.SetData(1, 1, 10, true);
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(1));
        flushed = b.Entries();
        b.SetData(2, 1, 5, true);   // a new pair
        b.SetData(1, 1, 3, false);  // a changed balance
    }
    TFastIndexBalances b("TransfersChain", dir.path.string());
    EXPECT_FALSE(b.Damaged());
    EXPECT_EQ(b.Entries(), flushed);
    EXPECT_EQ(b.AppliedThrough(), std::optional<uint64_t>(1));
}

// What a dropped batch changed is taken back exactly: balances, new pairs,
// their lookups and the records the next checkpoint writes.
TEST(FastIndexBalances, RollbackTakesBackTheOpenBatch) {
    TempFolder dir;
    std::vector<TBalancesIndex> committed;
    TBytes account7;
    {
        TFastIndexBalances b("TransfersChain", dir.path.string());
        b.SetData(7, 1, 100, true);
        b.SetData(8, 1, 5, true);
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(2));
        b.SetData(7, 2, 9, true);
        b.Commit();  // committed, not yet in the files
        committed = b.Entries();
        account7 = b.GetAllBalances(7);

        const size_t mark = b.Mark();
        b.SetData(7, 1, 30, false);  // a stored pair changed
        b.SetData(7, 2, 1, false);   // an unstored pair changed
        b.SetData(9, 1, 30, true);   // a new pair
        b.SetData(9, 1, 10, false);  // and changed again
        b.SetData(7, 3, 4, true);    // a second pair of a known account
        ASSERT_NE(b.Entries(), committed);
        b.RollbackTo(mark);
        EXPECT_EQ(b.Entries(), committed);
        EXPECT_EQ(b.GetAllBalances(7), account7);
        EXPECT_FALSE(b.BalanceExist(9, 1));
        EXPECT_TRUE(b.GetAllBalances(9).empty());
        EXPECT_FALSE(b.BalanceExist(7, 3));

        b.SetData(9, 1, 1, true);  // the pair comes back at the same position
        EXPECT_EQ(b.Entries().back(), (TBalancesIndex{9, 1, 1}));
        b.RollbackTo(0);  // everything since the last commit
        EXPECT_EQ(b.Entries(), committed);
        ASSERT_TRUE(b.Checkpoint(3));
    }
    TFastIndexBalances b("TransfersChain", dir.path.string());
    EXPECT_EQ(b.Entries(), committed);
    EXPECT_EQ(b.AppliedThrough(), std::optional<uint64_t>(3));
}

TEST(FlatMap, EraseKeepsTheOtherKeysReachable) {
    TFlatMap<uint64_t, uint32_t> m;
    // Keys that share home slots, so that erasing breaks probe runs.
    for (uint32_t i = 0; i < 2000; ++i) ASSERT_TRUE(m.Emplace(uint64_t{i} << 54 | i % 7, i));
    for (uint32_t i = 0; i < 2000; i += 3) ASSERT_TRUE(m.Erase(uint64_t{i} << 54 | i % 7));
    EXPECT_FALSE(m.Erase(12345));
    for (uint32_t i = 0; i < 2000; ++i) {
        const uint32_t* v = m.Find(uint64_t{i} << 54 | i % 7);
        if (i % 3 == 0) {
            EXPECT_EQ(v, nullptr) << i;
        } else {
            ASSERT_NE(v, nullptr) << i;
            EXPECT_EQ(*v, i);
        }
    }
    EXPECT_EQ(m.Size(), 2000u - 667u);
    EXPECT_TRUE(m.Emplace(0, 99));  // an erased key can be added again
    EXPECT_EQ(*m.Find(0), 99u);
}

TEST(FlatMap, FirstValueOfAKeyWinsThroughGrowth) {
    TFlatMap<uint64_t, uint32_t> m;
    // Keys that differ only in their high bits, then a repeat of each key.
    for (uint32_t i = 0; i < 3000; ++i) EXPECT_TRUE(m.Emplace(uint64_t{i} << 40, i));
    for (uint32_t i = 0; i < 3000; ++i) EXPECT_FALSE(m.Emplace(uint64_t{i} << 40, i + 1));
    for (uint32_t i = 0; i < 3000; ++i) {
        const uint32_t* v = m.Find(uint64_t{i} << 40);
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(*v, i);
    }
    EXPECT_EQ(m.Find(1), nullptr);
    m.Clear();
    EXPECT_EQ(m.Find(0), nullptr);
}

TEST(FastIndexBalances, CheckpointRewritesScatteredAndNeighbouringRecords) {
    TempFolder dir;
    std::vector<TBalancesIndex> committed;
    {
        TFastIndexBalances b("TransfersChain", dir.path.string());
        for (uint64_t account = 1; account <= 10; ++account) b.SetData(account, 1, 100, true);
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(1));
        // Stored records changed out of order: records 2 to 4 side by side,
        // 7 and 9 alone, 3 twice.
        for (uint64_t account : {7, 3, 2, 9, 4, 3}) b.SetData(account, 1, account, false);
        b.Commit();
        ASSERT_TRUE(b.Checkpoint(2));
        committed = b.Entries();

        // A later batch marks records again and is taken back.
        const size_t mark = b.Mark();
        for (uint64_t account : {5, 2, 6}) b.SetData(account, 1, 1, true);
        b.RollbackTo(mark);
        EXPECT_EQ(b.Entries(), committed);
        b.SetData(8, 1, 1, true);
        b.Commit();
        committed = b.Entries();
        ASSERT_TRUE(b.Checkpoint(3));
    }
    TFastIndexBalances b("TransfersChain", dir.path.string());
    EXPECT_EQ(b.Entries(), committed);
    EXPECT_EQ(b.GetBalance(3, 1), 94u);
    EXPECT_EQ(b.GetBalance(8, 1), 101u);
    EXPECT_EQ(b.AppliedThrough(), std::optional<uint64_t>(3));
}
