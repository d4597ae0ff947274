// The query answers of the data source.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "AppCore/AmountText.h"
#include "platform/Clock.h"
#include "webserver/JsonAnswer.h"
#include "webserver/RouteRules.h"
#include "webserver/SourceData.h"
#include "webserver/SourceGuard.h"
#include "webserver/Utf8Text.h"
#include "webserver/WebDateTime.h"

namespace {

// The id that marks an address without an account. Zero could not serve here, since GetMiningData
// reads the balance of account 0.
constexpr uint64_t kNoAccount = ~uint64_t{0};

std::string Text(const THash& h) { return h.ToString(); }
template <class R>
std::string Trimmed(const R& record) {
    return TrimText(record.ToString());
}

// A symbol names a token only when it fits the five bytes of a symbol.
std::optional<TSymbol> SymbolOf(const std::string& text) {
    if (text.size() > TSymbol::Size) return std::nullopt;
    return TSymbol::FromString(text);
}

int64_t ReadInt64(const std::string& s) {
    int64_t v = 0;
    // The result code is ignored: v keeps 0 when the text does not start with a number or the
    // number is out of range, and "12x" reads as 12.
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

// The amount text of a value in whole units that the facade gives as a double.
std::string AmountTextOfVolume(double volume, uint64_t decimals) {
    // Rounding undoes the small error of the double product: 1.15 with 2 decimals multiplies to
    // just under 115 and still becomes 115 raw units.
    const double units = std::round(volume * std::pow(10.0, static_cast<double>(decimals)));
    // Converting a double outside the target's range is undefined in C++, so the edges are settled
    // first: negative, infinite and NaN values become 0, and values from 2^64 up become
    // UINT64_MAX.
    const uint64_t u = units <= 0 || !std::isfinite(units) ? 0 : units >= 1.8446744073709552e19 ? UINT64_MAX : static_cast<uint64_t>(units);
    return FormatAmount(u, static_cast<unsigned>(decimals));
}

double VolumeOf(uint64_t amount, uint64_t decimals) {
    // 12345 raw units with 2 decimals give 123.45. A double holds whole numbers exactly only up to
    // 2^53, so the result suits display; balance checks stay in raw units.
    return static_cast<double>(amount) / std::pow(10.0, static_cast<double>(decimals));
}

// Both forms hold the same members and differ in the order of writing: the lists put the time
// first and the hash after "to", while the answer for a single transaction starts with the hash.
TJsonAnswer TransferItem(const TTransHistoryItem& h, bool timeFirst) {
    TJsonAnswer j;
    if (timeFirst) j["unix_time"] = h.datetime;
    if (!timeFirst) j["hash"] = Text(h.Hash);
    j["block_number"] = JsonFromUInt64(h.block_number);
    if (!timeFirst) j["unix_time"] = h.datetime;
    j["from"] = Text(h.Afrom);
    j["to"] = Text(h.Ato);
    if (timeFirst) j["hash"] = Text(h.Hash);
    j["token"] = Trimmed(h.Token);
    j["sent"] = h.sentstr;
    // The same text as "sent", in keeping with the fee of 0 below.
    j["received"] = h.sentstr;
    j["fee"] = 0;
    return j;
}

// Symbols compared without regard to letter case; the first spelling stays.
struct TCaseless {
    // This order is also the one in which the "tokens" tab of GetAccDataDetails pages its symbols.
    bool operator()(const std::string& a, const std::string& b) const { return LowerAscii(a) < LowerAscii(b); }
};
using TSymbolSet = std::set<std::string, TCaseless>;

TStrings ExpandAll(const TStrings& tokens, IChainQueries& q) {
    // "ALL" counts only as the first entry and in capitals; elsewhere in the list it is an
    // ordinary symbol. An empty list comes back empty and so matches no transfer.
    if (tokens.empty() || tokens.front() != "ALL") return tokens;
    TStrings all;
    for (const TTokensInfoV0& t : q.TryGetTokenInfoAll()) all.push_back(TrimText(UpperAscii(t.Symbol.ToString())));
    return all;
}

}  // namespace

// The facade answers with a flat list of texts read by position. "success" is true whether or not
// the transfer is found; "status" tells the two cases apart.
TJsonAnswer TBlockChainSource::CheckTransaction(const std::string& FOwnerSign) {
    return GuardedAnswer("CheckTransaction", [&](TJsonAnswer& a) {
        const TStrings r = FQueries.TryGetTransInfoByOwnerSign(FOwnerSign);
        a["success"] = true;
        // The highest position read below is 12, so a shorter list cannot hold a full record and
        // is answered as not confirmed.
        if (r.size() < 13) {
            a["status"] = "not confirmed or does not exist";
            return;
        }
        // Position 10 is the token's id. It is needed for two things: the decimals that turn the
        // raw amount into text, and the symbol.
        const uint64_t token = static_cast<uint64_t>(ReadInt64(r[10]));
        a["status"] = "confirmed";
        a["owner_sign"] = r[0];
        a["unix_time"] = r[2];
        // Positions 4 and 6 hold account ids, not addresses, so each is resolved through the
        // chain.
        a["from"] = Text(FQueries.TryGetAccountAddress(static_cast<uint64_t>(ReadInt64(r[4]))));
        a["to"] = Text(FQueries.TryGetAccountAddress(static_cast<uint64_t>(ReadInt64(r[6]))));
        a["amount"] = FormatAmount(static_cast<uint64_t>(ReadInt64(r[8])),
                                   static_cast<unsigned>(FQueries.TryGetTokenDecimals(token)));
        a["token"] = Trimmed(FQueries.TryGetTokenSymbol(token));
        a["hash"] = r[12];
    });
}

TJsonAnswer TBlockChainSource::CheckQM(const std::string& Address) {
    return GuardedAnswer("CheckQM", [&](TJsonAnswer& a) {
        const THash h = THash::FromString(Address);
        // An unknown address leaves the answer an empty object, with neither "qm_holder" nor an
        // error.
        if (FQueries.CheckAddress(h)) a["qm_holder"] = FQueries.TryGetFunctionAboutOwningQM(FQueries.TryGetAccountID(h));
    });
}

TJsonAnswer TBlockChainSource::GetAccBalances(const std::string& Address) {
    return GuardedAnswer("GetAccBalances", [&](TJsonAnswer& a) {
        const uint64_t id = FQueries.TryGetAccountID(THash::FromString(Address));
        if (!Succeeds(a, id != kNoAccount, "wallet is not exists")) return;
        // Command 3 takes the account id and no password, so no wallet is opened into the slot for
        // it.
        const auto rows = WebCall(3, {UInt64Text(id)});
        if (!rows) return;
        TJsonAnswer balances = TJsonAnswer::array();
        // The answer is a flat list in groups of three: symbol, value and an item not used here.
        // The bound i + 1 skips an incomplete last group: with 7 items the loop takes 0 and 3 and
        // stops at 6, where the value is missing.
        for (size_t i = 0; i + 1 < rows->size(); i += 3)
            balances.push_back(TJsonAnswer{{"symbol", TrimText((*rows)[i])}, {"value", (*rows)[i + 1]}});
        a["balances"] = std::move(balances);
    });
}

TJsonAnswer TBlockChainSource::GetAccData(const std::string& Address, const TStrings& Tokens) {
    return GuardedAnswer("GetAccData", [&](TJsonAnswer& a) {
        const THash h = THash::FromString(Address);
        if (!Succeeds(a, FQueries.CheckAddress(h), "wallet is not exists")) return;
        const THash account = FQueries.TryGetAccountInfo(h).Address;
        const uint64_t id = FQueries.TryGetAccountID(h);
        a["address"] = Text(account);
        a["id"] = JsonFromUInt64(id);
        // How often each upper-cased symbol was asked for.
        std::map<std::string, int64_t> asked;
        for (const std::string& t : ExpandAll(Tokens, FQueries)) ++asked[UpperAscii(t)];
        const int64_t end = platform::UnixSecondsNow() + 1;
        auto decimalsOf = [&](const std::string& s) {
            const auto symbol = SymbolOf(s);
            return symbol ? FQueries.TryGetTokenDecimals(FQueries.TryGetTokenID(*symbol)) : 0;
        };

        // Listings of the asked symbols, the symbols seen, and for a single
        // one the amounts sent and received.
        std::set<std::string> seen;
        int64_t count = 0;
        uint64_t sent = 0, received = 0;
        // From the totals per token when each amount text reads back as its
        // amount: the same decimals, at most 19 of them, "." as separator.
        auto fromTotals = [&]() {
            const auto totals = FQueries.TryGetAccountTokenTotals(id, account, 0, end);
            if (!totals) return false;
            std::vector<const TAccountTokenTotal*> matched;
            for (const TAccountTokenTotal& t : *totals) {
                const std::string key = UpperAscii(Trimmed(t.Symbol));
                const auto it = asked.find(key);
                if (it == asked.end()) continue;
                seen.insert(key);
                count += it->second * static_cast<int64_t>(t.Count);
                matched.push_back(&t);
            }
            if (seen.size() != 1) return true;
            const uint64_t decimals = decimalsOf(*seen.begin());
            if (decimals > 19 || !(DecimalSeparatorText.empty() || DecimalSeparatorText == ".")) return false;
            for (const TAccountTokenTotal* t : matched) {
                if (FQueries.TryGetTokenDecimals(t->TokenID) != decimals) return false;
                sent += t->Sent;
                received += t->Received;
            }
            return true;
        };
        if (!fromTotals()) {
            seen.clear();
            count = 0;
            sent = received = 0;
            const auto history = FQueries.TryGetTransactionHistoryItems(id, 0, end);
            for (const TTransHistoryItem& item : history) {
                const auto it = asked.find(UpperAscii(Trimmed(item.Token)));
                if (it == asked.end()) continue;
                seen.insert(it->first);
                count += it->second;
            }
            if (seen.size() == 1) {
                const std::string& s = *seen.begin();
                const uint64_t decimals = decimalsOf(s);
                for (const TTransHistoryItem& item : history) {
                    if (UpperAscii(Trimmed(item.Token)) != s) continue;
                    const uint64_t units = ReadAmount(item.sentstr, static_cast<unsigned>(decimals)).value_or(0);
                    if (item.Afrom == account)
                        sent += units;
                    else if (item.Ato == account)
                        received += units;
                }
            }
        }
        a["trans_count"] = count;
        a["tokens_count"] = JsonFromUInt64(FQueries.TryGetAccTokensCount(Address));
        if (seen.size() != 1) return;
        const std::string s = *seen.begin();
        const uint64_t decimals = decimalsOf(s);
        a["symbol"] = s;
        a["received"] = FormatAmount(received, static_cast<unsigned>(decimals));
        a["sent"] = FormatAmount(sent, static_cast<unsigned>(decimals));
        a["balance"] = FQueries.TryGetBalanceString(h, s);
    });
}

namespace {

// What the "transactions" and "tokens" tabs of the account details show.
struct TDetails {
    bool Any = false;  // the account has a transfer in its history
    uint64_t Count = 0;
    int64_t MaxSel = 0, MinSel = 0, MaxEver = 0, MinEver = 0;
    std::vector<TTransHistoryItem> Page;
    TSymbolSet Symbols;
};

// Newest first: the listings skipped and listed for a page.
std::pair<int64_t, int64_t> SkipTake(int32_t PageID, int32_t Count) {
    if (PageID < 1 || Count < 1) return {0, 0};
    return {(static_cast<int64_t>(PageID) - 1) * Count, Count};
}

}  // namespace

TJsonAnswer TBlockChainSource::GetAccDataDetails(const std::string& Tab, const std::string& Address,
                                                 const TStrings& Tokens, int32_t PageID, int32_t Count,
                                                 TTransType TransType, const std::string& DateFrom,
                                                 const std::string& DateTo) {
    return GuardedAnswer("GetAccDataDetails", [&](TJsonAnswer& a) {
        const THash h = THash::FromString(Address);
        if (!Succeeds(a, FQueries.CheckAddress(h), "wallet is not exists")) return;
        const THash account = FQueries.TryGetAccountInfo(h).Address;
        const uint64_t id = FQueries.TryGetAccountID(h);
        std::map<std::string, int64_t> times;
        for (const std::string& t : ExpandAll(Tokens, FQueries)) ++times[UpperAscii(t)];
        const int64_t now = platform::UnixSecondsNow();
        const int64_t from = DateFrom.empty() ? 0 : WebDateTimeToUnix(DateFrom).value_or(0);
        const int64_t to = DateTo.empty() ? now + 1 : WebDateTimeToUnix(DateTo).value_or(now) + 1;
        const bool received = TransType == TTransType::All || TransType == TTransType::Incoming;
        const bool sent = TransType == TTransType::All || TransType == TTransType::Outgoing;
        const bool listing = Tab == "transactions";
        const auto [skip, take] = SkipTake(PageID, Count);

        TDetails d;
        TAccountHistoryQuery q;
        q.AccID = id;
        q.Address = account;
        q.Weight = [&](const TSymbol& s) -> uint64_t {
            const auto it = times.find(UpperAscii(Trimmed(s)));
            return it == times.end() ? 0 : static_cast<uint64_t>(it->second);
        };
        q.Received = received;
        q.Sent = sent;
        // The selection lies in the history, which ends a second after now.
        q.From = std::max<int64_t>(from, 0);
        q.To = std::min(to, now + 1);
        q.EverFrom = 0;
        q.EverTo = now + 1;
        q.Skip = skip;
        q.Take = listing ? take : 0;
        if (const auto page = FQueries.TryGetAccountHistoryPage(q)) {
            d.Any = page->Any;
            d.Count = page->Count;
            d.MinSel = page->Selected ? page->Selected->first : now + 1;
            d.MaxSel = page->Selected ? page->Selected->second : 0;
            d.MinEver = page->Ever ? page->Ever->first : now + 1;
            d.MaxEver = page->Ever ? page->Ever->second : 0;
            d.Page = std::move(page->Items);
            for (const TSymbol& s : page->Symbols) d.Symbols.insert(Trimmed(s));
        } else {
            // The whole history, described.
            const auto history = FQueries.TryGetTransactionHistoryItems(id, 0, now + 1);
            std::vector<const TTransHistoryItem*> selection;
            d.Any = !history.empty();
            d.MinSel = d.MinEver = now + 1;
            for (const TTransHistoryItem& item : history) {
                const auto it = times.find(UpperAscii(Trimmed(item.Token)));
                if (it == times.end()) continue;
                // Once per matching entry of the token list.
                for (int64_t k = 0; k < it->second; ++k) {
                    const bool direction = TransType == TTransType::All ||
                                           (TransType == TTransType::Incoming && item.Ato == account) ||
                                           (TransType == TTransType::Outgoing && item.Afrom == account);
                    if (item.datetime >= from && item.datetime <= to && direction) {
                        selection.push_back(&item);
                        d.Symbols.insert(Trimmed(item.Token));
                        d.MaxSel = std::max(d.MaxSel, item.datetime);
                        d.MinSel = std::min(d.MinSel, item.datetime);
                    }
                    d.MaxEver = std::max(d.MaxEver, item.datetime);
                    d.MinEver = std::min(d.MinEver, item.datetime);
                }
            }
            d.Count = selection.size();
            if (listing)
                PageOf(selection.size(), PageID, Count, false).ForEach([&](size_t i) { d.Page.push_back(*selection[i]); });
        }

        if (listing) {
            TJsonAnswer list = TJsonAnswer::array();
            for (const TTransHistoryItem& item : d.Page) list.push_back(TransferItem(item, true));
            if (d.Any) {
                a["earlier_trans_unix_date"] = d.MaxSel;
                a["latest_trans_unix_date"] = d.MinSel;
                a["earlier_trans_unix_date_ever"] = d.MaxEver;
                a["latest_trans_unix_date_ever"] = d.MinEver;
            }
            a["trans_count"] = d.Count;
            a["list"] = std::move(list);
        } else if (Tab == "tokens") {
            const std::vector<std::string> sorted(d.Symbols.begin(), d.Symbols.end());
            TJsonAnswer list = TJsonAnswer::array();
            PageOf(sorted.size(), PageID, Count, true).ForEach([&](size_t i) {
                const std::string& s = sorted[i];
                const auto symbol = SymbolOf(s);
                const uint64_t tid = symbol ? FQueries.TryGetTokenID(*symbol) : 0;
                const uint64_t decimals = FQueries.TryGetTokenDecimals(tid);
                TJsonAnswer item;
                item["token"] = s;
                item["balance"] = FQueries.TryGetBalanceString(h, s);
                item["sent"] = AmountTextOfVolume(FQueries.TryGetSentAmountAllTime(id, tid), decimals);
                item["received"] = AmountTextOfVolume(FQueries.TryGetReceivedAmountAllTime(id, tid), decimals);
                item["trans_count"] = JsonFromUInt64(FQueries.TryGetTransCount(id, tid));
                list.push_back(std::move(item));
            });
            a["tokens_count"] = sorted.size();
            a["list"] = std::move(list);
        }
    });
}

TJsonAnswer TBlockChainSource::GetTokenListData(const std::string& Address) {
    return GuardedAnswer("GetTokenListData", [&](TJsonAnswer& a) {
        const THash h = THash::FromString(Address);
        if (!Succeeds(a, FQueries.CheckAddress(h), "wallet is not exists")) return;
        const uint64_t id = FQueries.TryGetAccountID(h);
        // The history's symbols in order of first appearance.
        std::vector<std::string> order;
        std::set<std::string> seen;
        auto see = [&](const TSymbol& symbol) {
            std::string s = Trimmed(symbol);
            if (seen.insert(s).second) order.push_back(std::move(s));
        };
        if (auto totals = FQueries.TryGetAccountTokenTotals(id, FQueries.TryGetAccountInfo(h).Address, 0, INT64_MAX)) {
            std::sort(totals->begin(), totals->end(),
                      [](const auto& x, const auto& y) { return x.FirstBlock < y.FirstBlock; });
            for (const TAccountTokenTotal& t : *totals) see(t.Symbol);
        } else {
            for (const TTransHistoryItem& item : FQueries.TryGetTransactionHistoryItems(id, 0, INT64_MAX)) see(item.Token);
        }
        TJsonAnswer letters = TJsonAnswer::array();
        for (char L = 'A'; L <= 'Z'; ++L) {
            TJsonAnswer tokens = TJsonAnswer::array();
            for (const std::string& s : order) {
                if (s.empty() || s.front() != L) continue;
                tokens.push_back(TJsonAnswer{{"symbol", s}, {"name", Trimmed(FQueries.TryGetTokenInfo(s).Name)}});
            }
            letters.push_back(TJsonAnswer{{std::string(1, L), std::move(tokens)}});
        }
        a["tokens"] = std::move(letters);
    });
}

TJsonAnswer TBlockChainSource::GetTransData(const std::string& Hash) {
    return GuardedAnswer("GetTransData", [&](TJsonAnswer& a) {
        const TTransHistoryItem h = FQueries.TryGetTransInfo(THash::FromString(Hash));
        // A time of 0 is how a record that was not found is recognised.
        if (!Succeeds(a, h.datetime != 0, "transaction is not exists")) return;
        // Merges the transfer's members into the answer, so the "success" written above stays.
        a.update(TransferItem(h, false));
    });
}

// Writes a log line ahead of each larger step. GuardedAnswer logs just the operation's name on an
// exception, so the last step logged shows where it happened. A refused symbol returns before
// "procedureLeave".
TJsonAnswer TBlockChainSource::GetTokenInfoData(const std::string& Symbol) {
    constexpr std::string_view kProc = "SourceData.GetTokenInfoData";
    return GuardedAnswer("GetTokenInfoData", [&](TJsonAnswer& a) {
        WebServerLog.DoAlert(kProc, "procedureEnter");
        WebServerLog.DoAlert(kProc, "TryCheckIfTokenExists");
        const auto symbol = SymbolOf(Symbol);
        // The order matters: the symbol is dereferenced only once it is known to exist, here and
        // in the calls further down.
        const bool found = symbol && FQueries.TryCheckIfTokenExists(*symbol);
        if (!Succeeds(a, found, "token is not exists")) return;
        WebServerLog.DoAlert(kProc, "TryGetTokenInfo");
        const TTokensInfoV0 info = FQueries.TryGetTokenInfo(Symbol);
        WebServerLog.DoAlert(kProc, "TryGetTokenOwners");
        const size_t owners = FQueries.TryGetTokenOwners(*symbol).size();
        WebServerLog.DoAlert(kProc, "TryGetTokenTransCount");
        const uint64_t transfers = FQueries.TryGetTokenTransCount(*symbol);
        WebServerLog.DoAlert(kProc, "GetVolumeFromAmount");
        a["owner_id"] = JsonFromUInt64(info.Owner);
        a["name"] = Trimmed(info.Name);
        a["symbol"] = Trimmed(info.Symbol);
        a["decimals"] = JsonFromUInt64(info.Decimals);
        a["volume"] = JsonFromDouble(VolumeOf(info.Volume, info.Decimals));
        a["unix_time"] = info.UnixTime;
        a["trans_count"] = JsonFromUInt64(transfers);
        a["owners_count"] = owners;
        WebServerLog.DoAlert(kProc, "procedureLeave");
    });
}

TJsonAnswer TBlockChainSource::GetWalletBalance(const std::string& Address, const std::string& Token) {
    return GuardedAnswer("GetWalletBalance", [&](TJsonAnswer& a) {
        const THash h = THash::FromString(Address);
        if (!Succeeds(a, FQueries.CheckAddress(h), "address is not exists")) return;
        // SymbolOf serves here as a length test alone. An empty balance text is read as an unknown
        // token, so both cases end in the same refusal.
        const std::string b = SymbolOf(Token) ? FQueries.TryGetBalanceString(h, Token) : std::string();
        if (!Succeeds(a, !b.empty(), "token is not exists")) return;
        a["wallet"] = Address;
        a["token"] = Token;
        a["balance"] = b;
    });
}

TJsonAnswer TBlockChainSource::GetTokenTransactions(const std::string& Tab, const std::string& Symbol,
                                                    int32_t PageID, int32_t Count) {
    return GuardedAnswer("GetTokenTransactions", [&](TJsonAnswer& a) {
        const auto symbol = SymbolOf(Symbol);
        const bool found = symbol && FQueries.TryCheckIfTokenExists(*symbol);
        if (!Succeeds(a, found, "token is not exists")) return;
        TJsonAnswer list = TJsonAnswer::array();
        if (Tab == "transactions") {
            const auto [skip, take] = SkipTake(PageID, Count);
            if (const auto page = FQueries.TryGetTokenTransactionsPage(*symbol, skip, take)) {
                for (const TTransHistoryItem& item : *page) list.push_back(TransferItem(item, true));
            } else {
                const auto transfers = FQueries.TryGetAllTransactionsBySymbol(*symbol);
                PageOf(transfers.size(), PageID, Count, false).ForEach([&](size_t i) {
                    list.push_back(TransferItem(transfers[i], true));
                });
            }
        } else if (Tab == "owners") {
            const auto owners = FQueries.TryGetTokenOwners(*symbol);
            PageOf(owners.size(), PageID, Count, false).ForEach([&](size_t i) {
                const THash& owner = owners[i].Address;
                TJsonAnswer item;
                item["id"] = JsonFromUInt64(FQueries.TryGetAccountID(owner));
                item["address"] = Text(owner);
                item["reg_unix_date"] = FQueries.TryGetAccRegDate(owner);
                item["balance"] = FQueries.TryGetBalanceString(owner, Symbol);
                list.push_back(std::move(item));
            });
        } else {
            return;
        }
        a["list"] = std::move(list);
    });
}

TJsonAnswer TBlockChainSource::GetStatisticsData(const std::string& Tab, const std::string& DateFrom,
                                                 const std::string& DateTo, int64_t Step) {
    return GuardedAnswer("GetStatisticsData", [&](TJsonAnswer& a) {
        const int64_t now = platform::UnixSecondsNow();
        // Without a start date the range begins 168 hours, or 7 days, ago. An unreadable date
        // becomes now for either end; if both are unreadable, the range shrinks to a single moment
        // and yields one bucket.
        const int64_t from = DateFrom.empty() ? now - 168 * 3600 : WebDateTimeToUnix(DateFrom).value_or(now);
        const int64_t to = DateTo.empty() ? now : WebDateTimeToUnix(DateTo).value_or(now);
        TJsonAnswer list = TJsonAnswer::array();
        // Step > 0 rules out a division by zero, and to >= from keeps the number of steps from
        // going negative. When a condition fails, the answer is a success with an empty list.
        if (Tab == "validators" && Step > 0 && to >= from) {
            // At most kMaxStatisticsBuckets buckets, whatever the caller asks.
            const int64_t n = std::min<int64_t>((to - from) / Step, kMaxStatisticsBuckets - 1);
            for (int64_t i = 0; i <= n; ++i) list.push_back(TJsonAnswer{{"unix_time", from + i * Step + 1}, {"count", 1}});
        }
        a["success"] = true;
        a["list"] = std::move(list);
    });
}

TJsonAnswer TBlockChainSource::GetMiningData() {
    return GuardedAnswer("GetMiningData", [&](TJsonAnswer& a) {
        a["success"] = true;
        // 604800 seconds are 7 days, added to the time of the last mining.
        a["next_mining_date"] = FQueries.TryGetLastMined() + 604800;
        a["QM_count"] = JsonFromUInt64(FQueries.TryGetCountQM());
        const uint64_t coin = FQueries.TryGetTokenID(TSymbol::FromString("TVRC"));
        // The holding of account 0 is converted to whole coins and taken off the fixed total of
        // 42000000: if it held 2000000, the answer would be 40000000.
        const double issued = VolumeOf(RawBalance(0, coin), FQueries.TryGetTokenDecimals(coin));
        a["TVRC_in_circulation"] = JsonFromDouble(42000000.0 - issued);
    });
}

TJsonAnswer TBlockChainSource::GetServiceData(const std::string& Name) {
    return GuardedAnswer("GetServiceData", [&](TJsonAnswer& a) {
        // The length is tested first, so an overlong name is treated like an unknown one, with id
        // 0.
        const uint64_t id = Name.size() <= TName::Size ? FQueries.TryGetServiceID(Name) : 0;
        if (id == 0) {
            a["success"] = false;
            a["error"] = "the service with the specified name does not exist";
            return;
        }
        TJsonAnswer data = TJsonAnswer::array();
        for (const TServiceResultV0& r : FQueries.TryGetServiceDataByID(id)) {
            const TServiceResultInfoV0& info = r.ServiceResultInfo;
            // Built from pointer and length, because the stored bytes need not end in a zero.
            const std::string text(reinterpret_cast<const char*>(info.Data.data()), info.Data.size());
            data.push_back(TJsonAnswer{{"id", JsonFromUInt64(info.ID)}, {"unix_time", info.UnixTime}, {"data", TrimText(text)}});
        }
        a["success"] = true;
        a["data_array"] = std::move(data);
    });
}

TJsonAnswer TBlockChainSource::GetServiceInfo(const std::string& Name) {
    return GuardedAnswer("GetServiceInfo", [&](TJsonAnswer& a) {
        const uint64_t id = Name.size() <= TName::Size ? FQueries.TryGetServiceID(Name) : 0;
        // The outcome goes under "result" here, while GetServiceData uses "success"; clients have
        // to read the member that belongs to the operation.
        a["result"] = id != 0;
        if (id == 0) {
            a["error"] = "the service with the specified name does not exist";
            return;
        }
        // Read by id and only after the test for 0, so the record belongs to a service that was
        // found.
        const TServiceInfoV0 info = FQueries.TryGetServiceInfo(id);
        a["name"] = Trimmed(info.Name);
        a["owner_id"] = JsonFromUInt64(info.Owner);
        a["unix_time"] = info.UnixTime;
    });
}
