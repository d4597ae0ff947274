// What the history pages ask of the chain facade and what it answers: an
// account's transfers chosen by token, side and block time, paged newest
// first, and an account's totals per token; both come from the query index,
// so a page reads only its own transfer blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "AppCore/Types.h"
#include "chain/ChainInfo.h"

struct TAccountHistoryQuery {
    uint64_t AccID = 0;
    THash Address;  // the account's stored address, which a transfer's sides are compared with
    // How often a token of this symbol is asked for; a transfer is listed
    // once per asking, and not at all for 0.
    std::function<uint64_t(const TSymbol&)> Weight;
    bool Received = true, Sent = true;  // which sides (a transfer to itself is both)
    int64_t From = 0, To = 0;           // block times of the selection, both included
    int64_t EverFrom = 0, EverTo = 0;   // block times of the whole history, both included
    int64_t Skip = 0, Take = 0;         // newest first: Skip listings skipped, Take listed
};

struct TAccountHistoryPage {
    bool Any = false;    // a transfer of any token in the whole history
    uint64_t Count = 0;  // listings in the selection
    // (first, last) block time of the selection, and of the asked tokens'
    // whole history; nothing when empty.
    std::optional<std::pair<int64_t, int64_t>> Selected, Ever;
    std::vector<TTransHistoryItem> Items;  // the page, as the account history describes them
    std::vector<TSymbol> Symbols;          // of the selection, in order of first selected transfer
};

// One token of an account's history.
struct TAccountTokenTotal {
    uint64_t TokenID = 0;
    TSymbol Symbol;
    uint64_t Count = 0;       // transfers
    uint64_t FirstBlock = 0;  // the first of them
    // Amounts, modulo 2^64: of the transfers the account sent (to itself
    // included), and of those it received from another account.
    uint64_t Sent = 0, Received = 0;
};
