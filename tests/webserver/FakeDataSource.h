// A data source that records each call as one line, "Operation(arg|arg|...)",
// and answers a fixed object (or the one set for the next call).
#pragma once

#include <optional>
#include <string>

#include "AppCore/Types.h"
#include "webserver/Abstractions.h"

// Each operation turns its arguments into text and passes them to Rec, which notes the call and
// picks the answer. A test calls through IDataSource and then compares Calls, which only grows, so
// the lines stand in call order. Arguments are recorded as they come, without validation.
class TRecordingSource : public IDataSource {
public:
    TStrings Calls;
    std::optional<TJsonAnswer> NextAnswer;  // answered once, then the default

    TJsonAnswer GenNewCrypto(const std::string& p) override { return Rec("GenNewCrypto", {p}); }
    TJsonAnswer GenNewTransaction(const std::string& a, const std::string& p, const std::string& t,
                                  const std::string& tok, const std::string& am, double fee) override {
        // The fee is cut to a whole number, so 2.9 is recorded as 2; expected lines then need no
        // decimals such as 2.900000.
        return Rec("GenNewTransaction", {a, p, t, tok, am, std::to_string(static_cast<int>(fee))});
    }
    TJsonAnswer CheckTransaction(const std::string& s) override { return Rec("CheckTransaction", {s}); }
    TJsonAnswer GenNewToken(const std::string& a, const std::string& p, const std::string& n, const std::string& s,
                            uint64_t e, uint64_t c) override {
        return Rec("GenNewToken", {a, p, n, s, std::to_string(e), std::to_string(c)});
    }
    TJsonAnswer BuyQM(const std::string& a, const std::string& p) override { return Rec("BuyQM", {a, p}); }
    TJsonAnswer CheckQM(const std::string& a) override { return Rec("CheckQM", {a}); }
    TJsonAnswer OpenWallet(const std::string& a, const std::string& p) override { return Rec("OpenWallet", {a, p}); }
    TJsonAnswer RestoreCryptoContainerKeys(const TStrings& k, const std::string& p) override {
        // A key list is shortened to its length and first word, which keeps the line readable: 47
        // words starting with w0 become "47 words:w0".
        return Rec("RestoreCryptoContainerKeys", {Words(k), p});
    }
    TJsonAnswer CheckCryptoContainerKeys(const TStrings& k) override { return Rec("CheckCryptoContainerKeys", {Words(k)}); }
    TJsonAnswer GetAccBalances(const std::string& a) override { return Rec("GetAccBalances", {a}); }
    // Tokens are joined by commas so that the whole list stays one argument between the bars.
    TJsonAnswer GetAccData(const std::string& a, const TStrings& t) override { return Rec("GetAccData", {a, Join(t)}); }
    TJsonAnswer GetAccDataDetails(const std::string& tab, const std::string& a, const TStrings& t, int32_t page,
                                  int32_t count, TTransType type, const std::string& from,
                                  const std::string& to) override {
        return Rec("GetAccDataDetails", {tab, a, Join(t), std::to_string(page), std::to_string(count),
                                         std::to_string(static_cast<int>(type)), from, to});
    }
    TJsonAnswer GetTokenListData(const std::string& a) override { return Rec("GetTokenListData", {a}); }
    TJsonAnswer GetGlobalData(const std::string& n, int32_t page, int32_t count, const std::string& sort,
                              bool inverse) override {
        return Rec("GetGlobalData", {n, std::to_string(page), std::to_string(count), sort, inverse ? "true" : "false"});
    }
    TJsonAnswer GetTransData(const std::string& h) override { return Rec("GetTransData", {h}); }
    TJsonAnswer GetTokenInfoData(const std::string& s) override { return Rec("GetTokenInfoData", {s}); }
    TJsonAnswer GetWalletBalance(const std::string& a, const std::string& t) override {
        return Rec("GetWalletBalance", {a, t});
    }
    TJsonAnswer GetTokenTransactions(const std::string& tab, const std::string& s, int32_t page,
                                     int32_t count) override {
        return Rec("GetTokenTransactions", {tab, s, std::to_string(page), std::to_string(count)});
    }
    TJsonAnswer GetStatisticsData(const std::string& tab, const std::string& from, const std::string& to,
                                  int64_t step) override {
        return Rec("GetStatisticsData", {tab, from, to, std::to_string(step)});
    }
    // Without arguments the line still has its brackets: "GetMiningData()".
    TJsonAnswer GetMiningData() override { return Rec("GetMiningData", {}); }
    TJsonAnswer RegNewService(const std::string& a, const std::string& p, const std::string& n) override {
        return Rec("RegNewService", {a, p, n});
    }
    TJsonAnswer SetServiceData(const std::string& a, const std::string& p, const std::string& n,
                               const TSRData&) override {
        // The data block is left out of the line, so Calls shows that the operation was reached
        // but not which bytes came with it.
        return Rec("SetServiceData", {a, p, n});
    }
    TJsonAnswer GetServiceData(const std::string& n) override { return Rec("GetServiceData", {n}); }
    TJsonAnswer GetServiceInfo(const std::string& n) override { return Rec("GetServiceInfo", {n}); }

private:
    // {"A", "B"} gives "A,B". An empty list and a list of one empty text both give empty text and
    // look alike in the record.
    static std::string Join(const TStrings& items) {
        std::string s;
        for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
        return s;
    }
    // front() on an empty vector is undefined, hence the test; an empty list gives "0 words:".
    static std::string Words(const TStrings& w) { return std::to_string(w.size()) + " words:" + (w.empty() ? "" : w.front()); }
    // The call is recorded before the answer is chosen, so it appears in Calls whichever answer
    // goes out. CheckQM("x") leaves "CheckQM(x)". Bars inside an argument are not escaped.
    TJsonAnswer Rec(const std::string& name, const TStrings& args) {
        std::string line = name + "(";
        for (size_t i = 0; i < args.size(); ++i) line += (i ? "|" : "") + args[i];
        Calls.push_back(line + ")");
        if (NextAnswer) {
            TJsonAnswer a = std::move(*NextAnswer);
            // Moving the value out leaves the optional engaged, so without the reset the next call
            // would answer with the emptied object instead of the default.
            NextAnswer.reset();
            return a;
        }
        // The default answer carries the operation's name, so a test can tell from the reply alone
        // which operation was reached.
        return TJsonAnswer{{"answered", name}};
    }
};
