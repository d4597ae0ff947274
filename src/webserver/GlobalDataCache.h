// The seven general lists in memory: extended whenever the main chain has
// grown, sorted only when a request asks for another key than the one a list
// is in, and served a page at a time without copying.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "AppCore/Logs.h"
#include "webserver/Abstractions.h"
#include "webserver/GlobalLists.h"

template <class T>
struct TCachedList {
    std::vector<T> Items;
    std::string LastSort;  // the key the items are in; empty: none known
};

class TGlobalDataCache {
public:
    // `ALog` is the data source's own log; both outlive the cache.
    TGlobalDataCache(IGlobalListSource& ASource, TLogs& ALog);
    TGlobalDataCache(const TGlobalDataCache&) = delete;
    TGlobalDataCache& operator=(const TGlobalDataCache&) = delete;

    // Extends every list when the facade's main-chain count differs from the
    // one of the last complete reload; answers the milliseconds it took. A
    // failed step is logged, the lists it reached keep what they got and the
    // next call reloads again.
    int64_t RefreshGlobalData();
    // {"success":true,"amount_list":n,"list":[...]} for one of the seven
    // names, {"success":true,"list":[]} for any other.
    TJsonAnswer GetGlobalData(const std::string& Name, int32_t PageID, int32_t Count, const std::string& SortBy,
                              bool Inverse);
    void ClearArrays();
    uint64_t CountBlocks();

private:
    TJsonAnswer GetGlobalDataR(const std::string& Name, int32_t PageID, int32_t Count, const std::string& SortBy,
                               bool Inverse);

    IGlobalListSource& FSource;
    TLogs& FLog;
    std::mutex FCSRefreshGlobalData;  // guards everything below
    uint64_t FCountBlocks = 0;
    TCachedList<TAccountInfo> FAllAcc;
    TCachedList<TTransHistoryItem> FAllTrans;
    TCachedList<TTokensInfoV0> FAllTokens;
    TCachedList<TServiceInfoV0> FAllServices;
    TCachedList<TMinedInfo> FAllMinedInfo;
    TCachedList<THash> FAllMiningInfo;
    TCachedList<TMainInfo> FAllMainInfo;
};

// The positions of one page of a list of `length` items, in the order they
// are listed: backward from the end (newest first) unless `forward`.
struct TPage {
    int64_t First = 0, Last = -1;  // inclusive; empty when Last < First (forward) or First < Last (backward)
    bool Forward = false;
    template <class F>
    void ForEach(F f) const {
        if (Forward)
            for (int64_t i = First; i <= Last; ++i) f(static_cast<size_t>(i));
        else
            for (int64_t i = First; i >= Last && i >= 0; --i) f(static_cast<size_t>(i));
    }
};
TPage PageOf(size_t length, int32_t PageID, int32_t Count, bool forward);
