// A small chain in memory behind the data source's query interface: accounts,
// tokens with decimals, raw balances, transfers, holders of the mining right
// and services.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "AppCore/Types.h"
#include "webserver/ChainQueries.h"

// Only the first byte differs between two addresses, so the 256 values of n give 256 distinct
// hashes.
inline THash FakeAddress(uint8_t n) {
    THash h;
    h.data.fill(0x11);
    h.data[0] = n;
    return h;
}

// Ids are not stored but follow from positions in the vectors, so entries may be appended but not
// removed or reordered once a test has used their ids. The members are public for tests to fill
// directly. Nothing ties them together: AddTransfer leaves Balance alone, and a test that needs
// both has to set both.
class TFakeChain : public IChainQueries {
public:
    struct TToken {
        std::string Symbol, Name;
        uint64_t Decimals, Volume, Owner;
        int64_t Time;
    };
    std::vector<THash> Accounts;                      // id = position
    std::vector<TToken> Tokens;                       // id = position + 1
    // The map is ordered by account and then token, so a walk over it meets one account's tokens
    // in ascending id order. An entry may hold zero: GetBalances still lists it, while the token
    // count and the owners skip it.
    std::map<std::pair<uint64_t, uint64_t>, uint64_t> Balance;  // (account, token) -> raw units
    std::vector<TTransHistoryItem> Transfers;
    std::vector<uint64_t> Holders;
    std::vector<std::pair<std::string, TServiceInfoV0>> Services;  // id = position + 1
    std::vector<TServiceResultV0> Results;
    int64_t LastMined = 0;

    uint64_t AddAccount(uint8_t n) {
        Accounts.push_back(FakeAddress(n));
        // The first account gets id 0, which makes 0 a valid id; that is why an unknown account is
        // reported as ~0 and not as 0.
        return Accounts.size() - 1;
    }
    uint64_t AddToken(const std::string& symbol, uint64_t decimals, uint64_t volume = 0) {
        // The time is taken from the size before the push and the returned id from the size after
        // it: the first token gets time 1600000000 and id 1, the second 1600000001 and id 2. Owner
        // 0 is the first account.
        Tokens.push_back({symbol, symbol + " name", decimals, volume, 0, 1600000000 + static_cast<int64_t>(Tokens.size())});
        return Tokens.size();
    }
    // Both ids must belong to accounts already added, because Accounts is indexed unchecked. The
    // amount is decimal text, kept as given and also parsed by std::stod, which throws on text
    // that is no number.
    void AddTransfer(uint64_t from, uint64_t to, const std::string& symbol, const std::string& amount, int64_t time) {
        TTransHistoryItem t;
        t.datetime = time;
        t.block_number = Transfers.size() + 1;
        t.Afrom = Accounts[from];
        t.Ato = Accounts[to];
        // Hashes count up from 100 so that they stay apart from the addresses of low-numbered
        // accounts. The cast wraps after 255, so the 157th transfer gets first byte 0.
        t.Hash = FakeAddress(static_cast<uint8_t>(100 + Transfers.size()));
        t.Token = TSymbol::FromString(symbol);
        t.sentstr = t.receivedstr = amount;
        t.sent = t.received = std::stod(amount);
        Transfers.push_back(t);
    }

    // Lists of the cache: nothing here.
    uint64_t MainChainCnt() override { return 0; }
    void TryGetAccounts(std::vector<TAccountInfo>&) override {}
    void TryGetTransactions(std::vector<TTransHistoryItem>&) override {}
    void TryGetTokensInfo(std::vector<TTokensInfoV0>&) override {}
    void TryGetServices(std::vector<TServiceInfoV0>&) override {}
    void TryGetMinedInfo2(std::vector<TMinedInfo>&) override {}
    std::vector<THash> TryGetMiningInfo() override { return {}; }
    void TryGetMainInfo2(std::vector<TMainInfo>&) override {}

    bool CheckAddress(const THash& h) override { return TryGetAccountID(h) != ~uint64_t{0}; }
    uint64_t TryGetAccountID(const THash& h) override {
        for (size_t i = 0; i < Accounts.size(); ++i)
            if (Accounts[i] == h) return i;
        return ~uint64_t{0};
    }
    // The range check also catches ~0, so the result of a failed TryGetAccountID can be passed
    // straight in and yields an empty hash.
    THash TryGetAccountAddress(uint64_t id) override { return id < Accounts.size() ? Accounts[id] : THash{}; }
    TAccountInfoV0 TryGetAccountInfo(const THash& h) override {
        TAccountInfoV0 a;
        if (CheckAddress(h)) a.Address = h;
        return a;
    }
    // Account 2 answers 1500000002. An unknown address has id ~0, which becomes -1 here and gives
    // 1499999999.
    int64_t TryGetAccRegDate(const THash& h) override { return 1500000000 + static_cast<int64_t>(TryGetAccountID(h)); }
    uint64_t TryGetAccTokensCount(const std::string& address) override {
        const uint64_t id = TryGetAccountID(THash::FromString(address));
        uint64_t n = 0;
        // The comparison adds 0 or 1 per entry, so a token whose balance is zero does not count as
        // held.
        for (const auto& [key, v] : Balance) n += key.first == id && v != 0;
        return n;
    }
    // The bytes are pairs of token id and raw amount, in that order, and a reader has to take them
    // the same way. An account without entries gives no bytes.
    TBytes GetBalances(uint64_t id) override {
        ByteWriter w;
        for (const auto& [key, v] : Balance)
            if (key.first == id) w.Put(key.second), w.Put(v);
        return w.Take();
    }
    std::string TryGetBalanceString(const THash& h, const std::string& symbol) override {
        const uint64_t id = TryGetAccountID(h), tid = TryGetTokenID(TSymbol::FromString(symbol));
        // Empty text means an unknown account or token; a known pair without a Balance entry is
        // formatted as zero instead. Returning here also keeps Tokens[tid - 1] from being indexed
        // with tid 0.
        if (id == ~uint64_t{0} || tid == 0) return "";
        const auto it = Balance.find({id, tid});
        return FormatAmount(it == Balance.end() ? 0 : it->second, static_cast<unsigned>(Tokens[tid - 1].Decimals));
    }
    // Sent, received and count are fixed and different from each other whatever the ids, so an
    // answer that mixes them up shows.
    double TryGetSentAmountAllTime(uint64_t, uint64_t) override { return 1.5; }
    double TryGetReceivedAmountAllTime(uint64_t, uint64_t) override { return 0.25; }
    uint64_t TryGetTransCount(uint64_t, uint64_t) override { return 7; }
    bool TryGetFunctionAboutOwningQM(uint64_t id) override {
        for (uint64_t h : Holders)
            if (h == id) return true;
        return false;
    }
    uint64_t TryGetCountQM() override { return Holders.size(); }
    int64_t TryGetLastMined() override { return LastMined; }
    bool TryCheckIfTokenExists(const TSymbol& s) override { return TryGetTokenID(s) != 0; }
    uint64_t TryGetTokenID(const TSymbol& s) override {
        // Both sides are compared as TSymbol, so the stored text goes through the same conversion
        // as the one asked for. With a repeated symbol the token added first wins.
        for (size_t i = 0; i < Tokens.size(); ++i)
            if (TSymbol::FromString(Tokens[i].Symbol) == s) return i + 1;
        return 0;
    }
    TSymbol TryGetTokenSymbol(uint64_t id) override {
        // Id 0 means no token and must be refused before the subtraction, which would wrap around.
        return id >= 1 && id <= Tokens.size() ? TSymbol::FromString(Tokens[id - 1].Symbol) : TSymbol{};
    }
    uint64_t TryGetTokenDecimals(uint64_t id) override { return id >= 1 && id <= Tokens.size() ? Tokens[id - 1].Decimals : 0; }
    TTokensInfoV0 TryGetTokenInfo(const std::string& symbol) override {
        const uint64_t id = TryGetTokenID(TSymbol::FromString(symbol));
        return id ? Info(Tokens[id - 1]) : TTokensInfoV0{};
    }
    std::vector<TTokensInfoV0> TryGetTokenInfoAll() override {
        std::vector<TTokensInfoV0> all;
        for (const auto& t : Tokens) all.push_back(Info(t));
        return all;
    }
    // Owners come in account id order, each once, since an (account, token) pair occurs only once
    // in the map. Each account id used as a key in Balance must exist in Accounts.
    std::vector<TAccountInfoV0> TryGetTokenOwners(const TSymbol& s) override {
        std::vector<TAccountInfoV0> owners;
        const uint64_t tid = TryGetTokenID(s);
        for (const auto& [key, v] : Balance)
            if (key.second == tid && v != 0) owners.push_back(TryGetAccountInfo(Accounts[key.first]));
        return owners;
    }
    uint64_t TryGetTokenTransCount(const TSymbol& s) override { return TryGetAllTransactionsBySymbol(s).size(); }
    // The id must be valid, as it is not checked. Both time bounds are inclusive: from 10 to 20
    // takes transfers at 10 and at 20. A transfer from an account to itself is listed once.
    std::vector<TTransHistoryItem> TryGetTransactionHistoryItems(uint64_t id, int64_t from, int64_t to) override {
        std::vector<TTransHistoryItem> out;
        for (const auto& t : Transfers)
            if ((t.Afrom == Accounts[id] || t.Ato == Accounts[id]) && t.datetime >= from && t.datetime <= to) out.push_back(t);
        return out;
    }
    std::vector<std::string> TryGetTransInfoByOwnerSign(const std::string& sign) override {
        if (sign != "SIG") return {};
        // The list is flat: the sign comes first, then names and values in turn, so the pairs
        // begin at index 1 and the 13 texts make 6 of them.
        return {"SIG", "DateTimeUnix", "1600000000", "DirectFrom", "1", "DirectTo", "2", "Amount", "150000000", "TokenID", "1", "Hash", "HASH"};
    }
    TTransHistoryItem TryGetTransInfo(const THash& h) override {
        for (const auto& t : Transfers)
            if (t.Hash == h) return t;
        // An unknown hash gives a default item and no exception, so a caller has to tell it by its
        // contents.
        return {};
    }
    std::vector<TTransHistoryItem> TryGetAllTransactionsBySymbol(const TSymbol& s) override {
        std::vector<TTransHistoryItem> out;
        for (const auto& t : Transfers)
            if (t.Token == s) out.push_back(t);
        return out;
    }
    uint64_t TryGetServiceID(const std::string& name) override {
        for (size_t i = 0; i < Services.size(); ++i)
            if (Services[i].first == name) return i + 1;
        return 0;
    }
    // A caller has to check TryGetServiceID for 0 first: id 0 wraps in the subtraction and at()
    // throws std::out_of_range.
    TServiceInfoV0 TryGetServiceInfo(uint64_t id) override { return Services.at(id - 1).second; }
    std::vector<TServiceResultV0> TryGetServiceDataByID(uint64_t id) override {
        std::vector<TServiceResultV0> out;
        for (const auto& r : Results)
            if (r.ServiceResultInfo.ID == id) out.push_back(r);
        return out;
    }

private:
    static TTokensInfoV0 Info(const TToken& t) {
        TTokensInfoV0 i;
        i.Owner = t.Owner;
        i.Name = TName::FromString(t.Name);
        i.Symbol = TSymbol::FromString(t.Symbol);
        i.Decimals = t.Decimals;
        i.Volume = t.Volume;
        i.UnixTime = t.Time;
        return i;
    }
};
