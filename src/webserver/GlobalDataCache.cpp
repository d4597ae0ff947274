/*
 * Keeps the general lists of the chains in memory and answers them page by page as JSON.
 * RefreshGlobalData extends the lists from the source when the main chain's block count has
 * changed; GetGlobalData picks a list by name, sorts it in place if another order is asked for,
 * and turns one page of it into items. Both work under FCSRefreshGlobalData, since a request may
 * reorder the lists that a refresh extends. LastSort links the two sides: it names the order a
 * list is in, so that repeated requests need no new sort.
 */
#include "webserver/GlobalDataCache.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string_view>

#include "platform/Clock.h"
#include "webserver/JsonAnswer.h"

namespace {

// The bytes without blanks, control characters and zero padding at both ends.
std::string_view TrimmedBytes(const uint8_t* p, size_t n) {
    // For a field of blanks or zeros only, b runs up to n and the second loop does not start,
    // which gives an empty view.
    size_t b = 0, e = n;
    while (b < e && p[b] <= 0x20) ++b;
    while (e > b && p[e - 1] <= 0x20) --e;
    return std::string_view(reinterpret_cast<const char*>(p) + b, e - b);
}
// The view points into the record's own bytes, so the record must outlive it. That is why the
// field accessors given to ByTextReverse spell out a reference as their return type: a copy would
// be gone before the comparison.
template <class R>
std::string_view Trimmed(const R& record) {
    return TrimmedBytes(record.data.data(), record.data.size());
}

// Case-insensitive comparison of two texts (ASCII letters), without copies.
int CompareText(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up sort after ASCII whether or not plain char is
        // signed.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    // With a common beginning the shorter text comes first: "ab" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Text keys sort in reverse, so that backward paging lists them from A to Z.
template <class T, class F>
auto ByTextReverse(F field) {
    // Strictly greater, so equal texts compare false both ways, as std::sort requires.
    return [field](const T& a, const T& b) { return CompareText(Trimmed(field(a)), Trimmed(field(b))) > 0; };
}
template <class T, class F>
auto ByNumber(F field) {
    return [field](const T& a, const T& b) { return field(a) < field(b); };
}

// Declared without a general body: a new list type needs its own specialisation before Answer can
// be used with it.
template <class T>
void SortList(std::vector<T>& items, const std::string& key);

// Accounts are never re-sorted: they stay in registration order.
template <>
void SortList(std::vector<TAccountInfo>&, const std::string&) {}

// A key that is not listed falls through to the block number, which is also how "blocknum", the
// reload order, is served. std::sort is not stable, so items with equal keys may change places.
template <>
void SortList(std::vector<TTransHistoryItem>& v, const std::string& key) {
    using T = TTransHistoryItem;
    if (key == "datetime") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.datetime; }));
    if (key == "token") return std::sort(v.begin(), v.end(), ByTextReverse<T>([](const T& t) -> const TSymbol& { return t.Token; }));
    if (key == "sent") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.sent; }));
    std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.block_number; }));
}

// "datetime" has no branch of its own and takes the default at the end, the registration time, as
// does an unknown key.
template <>
void SortList(std::vector<TTokensInfoV0>& v, const std::string& key) {
    using T = TTokensInfoV0;
    if (key == "ownerid") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.Owner; }));
    if (key == "name") return std::sort(v.begin(), v.end(), ByTextReverse<T>([](const T& t) -> const TName& { return t.Name; }));
    if (key == "symbol") return std::sort(v.begin(), v.end(), ByTextReverse<T>([](const T& t) -> const TSymbol& { return t.Symbol; }));
    if (key == "decimals") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.Decimals; }));
    if (key == "volume") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.Volume; }));
    std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.UnixTime; }));
}

template <>
void SortList(std::vector<TServiceInfoV0>& v, const std::string& key) {
    using T = TServiceInfoV0;
    if (key == "ownerid") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.Owner; }));
    if (key == "name") return std::sort(v.begin(), v.end(), ByTextReverse<T>([](const T& t) -> const TName& { return t.Name; }));
    std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.UnixTime; }));
}

template <>
void SortList(std::vector<TMinedInfo>& v, const std::string& key) {
    using T = TMinedInfo;
    if (key == "datetime") return std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.DateTime; }));
    std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.BlockNumber; }));
}

template <>
void SortList(std::vector<THash>& v, const std::string&) {
    // Ascending by the Base58 texts, letter case ignored.
    std::vector<std::pair<std::string, THash>> keyed;
    // The Base58 text is made once per hash and kept beside it; making it inside the comparison
    // would repeat the conversion many times over during the sort.
    keyed.reserve(v.size());
    for (const THash& h : v) keyed.emplace_back(h.ToString(), h);
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
    for (size_t i = 0; i < v.size(); ++i) v[i] = keyed[i].second;
}

template <>
void SortList(std::vector<TMainInfo>& v, const std::string&) {
    using T = TMainInfo;
    std::sort(v.begin(), v.end(), ByNumber<T>([](const T& t) { return t.MainChainID; }));
}

TJsonAnswer Item(const TAccountInfo& a) {
    return TJsonAnswer{{"address", a.Address.ToString()}, {"reg_unix_date", a.RegDate}};
}
TJsonAnswer Item(const TTransHistoryItem& t) {
    TJsonAnswer j;
    j["unix_time"] = t.datetime;
    j["block_number"] = JsonFromUInt64(t.block_number);
    j["from"] = t.Afrom.ToString();
    j["to"] = t.Ato.ToString();
    j["hash"] = t.Hash.ToString();
    j["token"] = std::string(Trimmed(t.Token));
    j["sent"] = t.sentstr;
    j["received"] = t.sentstr;
    j["fee"] = 0;
    return j;
}
TJsonAnswer Item(const TTokensInfoV0& t) {
    TJsonAnswer j;
    j["owner_id"] = JsonFromUInt64(t.Owner);
    j["name"] = std::string(Trimmed(t.Name));
    j["symbol"] = std::string(Trimmed(t.Symbol));
    j["decimals"] = JsonFromUInt64(t.Decimals);
    // The raw volume is scaled down by the decimals: 12345 with Decimals 2 is shown as 123.45.
    j["volume"] = JsonFromDouble(static_cast<double>(t.Volume) / std::pow(10.0, static_cast<double>(t.Decimals)));
    j["unix_time"] = t.UnixTime;
    return j;
}
TJsonAnswer Item(const TServiceInfoV0& s) {
    return TJsonAnswer{{"name", std::string(Trimmed(s.Name))}, {"owner_id", JsonFromUInt64(s.Owner)}, {"unix_time", s.UnixTime}};
}
TJsonAnswer Item(const TMinedInfo& m) {
    return TJsonAnswer{{"unix_time", m.DateTime}, {"validator_address", m.ValidAddress.ToString()},
                       {"block_number", JsonFromUInt64(m.BlockNumber)}};
}
TJsonAnswer Item(const THash& h) { return TJsonAnswer{{"address", h.ToString()}}; }
TJsonAnswer Item(const TMainInfo& m) {
    TJsonAnswer j;
    j["main_chain_block_id"] = JsonFromUInt64(m.MainChainID);
    j["witness_id"] = JsonFromUInt64(m.WitnessID);
    j["owner_sign"] = m.OwnerSign.ToString();
    j["unix_time"] = m.UnixTime;
    j["chain_id"] = m.IDChain;
    j["block_id"] = m.IDBlock;
    j["hash_block"] = m.HashBlock.ToString();
    return j;
}

// Extends a list by the facade's query. Items appended behind a list that is
// in another order than the facade's leave it in no known order.
template <class T, class F>
void Reload(TCachedList<T>& list, const char* reloadKey, F extend) {
    const size_t before = list.Items.size();
    extend(list.Items);
    // Nothing was appended, so a known order still holds and the next request need not sort again.
    if (list.Items.size() == before && !list.LastSort.empty()) return;
    // Example: 100 transactions sorted by "sent" receive 3 more at the end. They are now in
    // neither order, so the name is dropped and the next request for "sent" sorts again. A list
    // that was empty, or still in reload order, simply takes the reload key.
    list.LastSort = (before == 0 || list.LastSort == reloadKey) ? reloadKey : "";
}

template <class T>
void Answer(TJsonAnswer& answer, TCachedList<T>& list, const std::string& SortBy, bool resort, int32_t PageID,
            int32_t Count, bool Inverse) {
    // The requested key is recorded even when SortList fell back to its default, so repeating an
    // unknown key costs no second sort.
    if (resort && list.LastSort != SortBy) {
        SortList(list.Items, SortBy);
        list.LastSort = SortBy;
    }
    TJsonAnswer page = TJsonAnswer::array();
    PageOf(list.Items.size(), PageID, Count, Inverse).ForEach([&](size_t i) { page.push_back(Item(list.Items[i])); });
    // The length of the whole list, not of the page, from which a client can work out the number
    // of pages.
    answer["amount_list"] = list.Items.size();
    answer["list"] = std::move(page);
}

}  // namespace

// Gives the first and last index of a page, both included, counted from the front or, backward,
// from the end. With 25 items and Count 10, backward page 2 runs from 14 down to 5 and page 3 from
// 4 down to 0; forward page 3 runs from 20 to 24. Past the end the range is empty: page 4 gives 25
// to 24 forward and -1 to 0 backward.
TPage PageOf(size_t length, int32_t PageID, int32_t Count, bool forward) {
    TPage p;
    p.Forward = forward;
    if (PageID < 1 || Count < 1) return forward ? TPage{0, -1, true} : TPage{-1, 0, false};
    const int64_t len = static_cast<int64_t>(length);
    // Widened before multiplying, because two large 32-bit values would overflow an int32_t.
    const int64_t skip = (static_cast<int64_t>(PageID) - 1) * Count;
    if (forward) {
        p.First = std::min(skip, len);
        p.Last = std::min(p.First + Count - 1, len - 1);
    } else {
        p.First = std::max<int64_t>(len - skip - 1, -1);
        p.Last = std::max<int64_t>(p.First - Count + 1, 0);
    }
    return p;
}

TGlobalDataCache::TGlobalDataCache(IGlobalListSource& ASource, TLogs& ALog) : FSource(ASource), FLog(ALog) {}

// Returns the milliseconds spent, including any wait for the lock, since the steady clock is read
// before locking. The wall-clock start serves only the log text.
int64_t TGlobalDataCache::RefreshGlobalData() {
    const auto t0 = std::chrono::steady_clock::now();
    const int64_t startMillis = platform::UnixMillisNow();
    {
        std::lock_guard lock(FCSRefreshGlobalData);
        try {
            // The count is the only sign of change: while it stays the same, no list is queried.
            if (FSource.MainChainCnt() != FCountBlocks) {
                Reload(FAllAcc, "datetime", [&](auto& v) { FSource.TryGetAccounts(v); });
                Reload(FAllTrans, "blocknum", [&](auto& v) { FSource.TryGetTransactions(v); });
                Reload(FAllTokens, "datetime", [&](auto& v) { FSource.TryGetTokensInfo(v); });
                Reload(FAllServices, "datetime", [&](auto& v) { FSource.TryGetServices(v); });
                Reload(FAllMinedInfo, "datetime", [&](auto& v) { FSource.TryGetMinedInfo2(v); });
                // Replaced as a whole, not extended, so Reload and its test of the old size do not
                // apply.
                FAllMiningInfo.Items = FSource.TryGetMiningInfo();
                FAllMiningInfo.LastSort = "address";
                Reload(FAllMainInfo, "main_blocknum", [&](auto& v) { FSource.TryGetMainInfo2(v); });
                // Reached only when the reloads above went through. An exception skips it, the old
                // count remains, and the next call tries again.
                FCountBlocks = FSource.MainChainCnt();
            }
        } catch (const std::exception& e) {
            FLog.DoError("TBlockChainSource.RefreshGlobalData",
                         "tm: " + ElapsedTimeText(startMillis) + " ERROR: " + e.what());
        }
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// Holds the lock while sorting and building the page, so a refresh cannot change a list midway.
// After an exception the partly built answer is dropped and an empty object returned, without
// "success".
TJsonAnswer TGlobalDataCache::GetGlobalData(const std::string& Name, int32_t PageID, int32_t Count,
                                            const std::string& SortBy, bool Inverse) {
    std::lock_guard lock(FCSRefreshGlobalData);
    try {
        return GetGlobalDataR(Name, PageID, Count, SortBy, Inverse);
    } catch (const std::exception& e) {
        FLog.DoError("TBlockChainSource.GetGlobalData", std::string("GetGlobalDataR ERROR: ") + e.what());
        return TJsonAnswer::object();
    }
}

// Needs the lock held by GetGlobalData, because Answer may sort the shared lists. An unknown name
// still answers success, with an empty list and no "amount_list".
TJsonAnswer TGlobalDataCache::GetGlobalDataR(const std::string& Name, int32_t PageID, int32_t Count,
                                             const std::string& SortBy, bool Inverse) {
    TJsonAnswer answer;
    answer["success"] = true;
    if (Name == "accounts") {
        // The false keeps SortBy from having any effect on accounts, whose LastSort therefore
        // changes only in Reload.
        Answer(answer, FAllAcc, SortBy, false, PageID, Count, Inverse);
    } else if (Name == "transactions") {
        Answer(answer, FAllTrans, SortBy, true, PageID, Count, Inverse);
    } else if (Name == "tokens") {
        Answer(answer, FAllTokens, SortBy, true, PageID, Count, Inverse);
    } else if (Name == "services") {
        Answer(answer, FAllServices, SortBy, true, PageID, Count, Inverse);
    } else if (Name == "mined") {
        Answer(answer, FAllMinedInfo, SortBy, true, PageID, Count, Inverse);
    } else if (Name == "mining") {
        Answer(answer, FAllMiningInfo, SortBy, true, PageID, Count, Inverse);
    } else if (Name == "main_info") {
        Answer(answer, FAllMainInfo, SortBy, true, PageID, Count, Inverse);
    } else {
        answer["list"] = TJsonAnswer::array();
    }
    return answer;
}

// Each list is replaced together with its LastSort, so no order name outlives the items it
// described.
void TGlobalDataCache::ClearArrays() {
    std::lock_guard lock(FCSRefreshGlobalData);
    FAllAcc = {};
    FAllTrans = {};
    FAllTokens = {};
    FAllServices = {};
    FAllMinedInfo = {};
    FAllMiningInfo = {};
    FAllMainInfo = {};
}

// Takes the same lock as the refresh, so a call during a running refresh waits until that has
// ended.
uint64_t TGlobalDataCache::CountBlocks() {
    std::lock_guard lock(FCSRefreshGlobalData);
    return FCountBlocks;
}
