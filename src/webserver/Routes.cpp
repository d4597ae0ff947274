/*
 * Maps a method and path to a table row, checks the arguments as that row describes and calls the
 * data source. RouteRequest picks the first matching row; RunRoute then fills a TArgValues
 * argument by argument and hands it to the row's call. The first failure ends the request with a
 * refusal in the JSON answer, so the data source is called only after all arguments have passed.
 * Adding a route means adding a row, plus a rule if no existing one fits.
 */
#include "webserver/Routes.h"

#include <functional>
#include <string>
#include <vector>

#include "AppCore/Logs.h"
#include "webserver/RouteRules.h"
#include "webserver/Utf8Text.h"

namespace {

// Key has to be spelled as the client sends it. In a GET form the place in the list is also the
// required position in the query.
struct TArg {
    const char* Key;
    TRule Rule;
    const char* Error = nullptr;  // the route's own text for a failed rule
    bool Item = false;            // a refusal names the argument in "item"
};

// Order matters for POST as well: arguments are checked in list order, so a rule that reads an
// earlier argument must come after it.
struct TForm {
    int32_t Count;
    std::vector<TArg> Args;  // in position order (GET) or key order (POST)
};

using TCall = std::function<TJsonAnswer(IDataSource&, const TArgValues&)>;

// Rows are filled by position, so a new field belongs at the end, or every row that sets a later
// one changes meaning. For the same reason rows that set only a late field, such as Trace, repeat
// the defaults before it.
struct TRoute {
    ReqType Method;
    std::string_view Path;
    std::string_view LogName;
    std::vector<TForm> Forms;  // GET: one per allowed count; POST: exactly one
    TCall Call;
    // For routes whose arguments do not depend on case. It must stay off where an address or a
    // password is passed, since lower-casing would change it. It also makes the later keys,
    // otherwise compared exactly, match in any case.
    bool LowerArgs = false;                         // the whole argument text lower-cased first
    const char* CountError = "bad arguments count";
    // Without it an empty answer from the data source goes to the client as it is.
    const char* EmptyError = nullptr;               // an answer without pairs is refused with this
    // Used by POST rows alone, because GET has no separate key check.
    bool ItemOnKeyCheck = false;                    // a failed key check names its item
    bool Trace = false;                             // progress lines of the transfer routes
};

constexpr const char* kTo = "incorrect to argument value";
constexpr const char* kHash = "incorrect hash argument value";
constexpr const char* kId = "incorrect id argument value";

// The table is built on the first call and shared by later ones. Each path is in lower case, to
// match the lowered request path, and ends in "/". That slash keeps "/api/token_info/" from also
// catching "/api/token_info_details/", so the order of these rows does not matter. GET and POST
// rows may share a path because the method is compared too.
const std::vector<TRoute>& RouteTable() {
    using R = TRule;
    const ReqType G = ReqType::stGet, P = ReqType::stPost;
    static const std::vector<TRoute> routes = {
        {G, "/api/create/cryptocontainer/", "DataControl.CreateCryptocontainer", {{1, {{"pass", R::PassCreate}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GenNewCrypto(a.Get("pass")); }},
        {G, "/api/restore/cryptocontainer/keys/", "DataControl.RestoreCryptocontainer",
         {{2, {{"keys", R::WordsUnderscore}, {"pass", R::PassRestoreGet}}}},
         [](IDataSource& s, const TArgValues& a) { return s.RestoreCryptoContainerKeys(a.Words, a.Get("pass")); }},
        {G, "/api/check/cryptocontainer/keys/", "DataControl.CheckCryptocontainer", {{1, {{"keys", R::WordsUnderscore}}}},
         [](IDataSource& s, const TArgValues& a) { return s.CheckCryptoContainerKeys(a.Words); }},
        {G, "/api/create/transaction/", "DataControl.CreateTransaction",
         {{5, {{"address", R::Address}, {"pass", R::Presence}, {"to", R::Address, kTo}, {"symbol", R::Presence}, {"amount", R::Amount}}}},
         [](IDataSource& s, const TArgValues& a) {
             // The symbol was checked only for presence and is upper-cased here; the amount is the
             // text with its separator already normalised.
             return s.GenNewTransaction(a.Get("address"), a.Get("pass"), a.Get("to"), UpperAscii(a.Get("symbol")), a.Get("amount"), 0);
         },
         false, "bad arguments count", nullptr, false, true},
        {G, "/api/create/token/", "DataControl.CreateToken",
         {{6,
           {{"address", R::Address},
            {"pass", R::Presence},
            {"name", R::NameUnderscore, nullptr, true},
            {"symbol", R::Symbol, nullptr, true},
            {"emission", R::Emission, nullptr, true},
            {"capacity", R::Capacity, nullptr, true}}}},
         [](IDataSource& s, const TArgValues& a) {
             // The symbol is upper-cased and gets a trailing "Q", so "abc" reaches the data source
             // as "ABCQ". The rule's limit of 2 to 4 letters applies before the suffix.
             return s.GenNewToken(a.Get("address"), a.Get("pass"), a.Get("name"), UpperAscii(a.Get("symbol")) + "Q", a.Emission, a.Capacity);
         }},
        {G, "/api/check/transaction/", "DataControl.CheckTransaction", {{1, {{"owner_sign", R::Presence}}}},
         [](IDataSource& s, const TArgValues& a) { return s.CheckTransaction(a.Get("owner_sign")); }},
        {G, "/api/transaction_info/", "DataControl.TransactionInfo", {{1, {{"hash", R::Address, kHash}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetTransData(a.Get("hash")); }},
        {G, "/api/checkqm/", "DataControl.CheckQM", {{1, {{"address", R::Address}}}},
         [](IDataSource& s, const TArgValues& a) { return s.CheckQM(a.Get("address")); }, false, "bad arguments count",
         "wallet is not exists"},
        {G, "/api/address_balances/", "DataControl.AddressBalances", {{1, {{"address", R::Address}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetAccBalances(a.Get("address")); }},
        {G, "/api/address_info/", "DataControl.AddressInfo", {{2, {{"address", R::Address}, {"tokens", R::Tokens}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetAccData(a.Get("address"), a.Tokens); }},
        {G, "/api/address_info_details/", "DataControl.AddressInfoDetails",
         {{5, {{"tab", R::TabDetails}, {"address", R::Address}, {"tokens", R::Tokens}, {"page", R::Page}, {"pagesize", R::PageSize}}},
          {6,
           {{"tab", R::TabDetails}, {"address", R::Address}, {"tokens", R::Tokens}, {"page", R::Page}, {"pagesize", R::PageSize},
            {"type", R::Type}}},
          {8,
           {{"tab", R::TabDetails}, {"address", R::Address}, {"tokens", R::Tokens}, {"page", R::Page}, {"pagesize", R::PageSize},
            {"date_from", R::DateFrom}, {"date_to", R::DateTo}, {"type", R::Type}}}},
         [](IDataSource& s, const TArgValues& a) {
             // The three forms share this call. With five arguments the type stays All and both
             // dates are empty texts; with six only the dates are empty.
             return s.GetAccDataDetails(a.Get("tab"), a.Get("address"), a.Tokens, a.Page, a.PageSize, a.Type,
                                        a.Get("date_from"), a.Get("date_to"));
         },
         false, "bad arguments count", "wallet is not exists"},
        {G, "/api/address_tokens/", "DataControl.AddressTokens", {{1, {{"address", R::Address, kId}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetTokenListData(a.Get("address")); }},
        {G, "/api/general_info/", "DataControl.GeneralInfo",
         {{3, {{"name", R::GeneralName}, {"page", R::Page}, {"pagesize", R::PageSize}}},
          {5, {{"name", R::GeneralName}, {"sortby", R::SortBy}, {"inverse", R::Inverse}, {"page", R::Page}, {"pagesize", R::PageSize}}}},
         [](IDataSource& s, const TArgValues& a) {
             const std::string& sortBy = a.Get("sortby");
             // The three-argument form has no sort key and falls back to "blocknum", with Inverse
             // left false. That fallback does not go through the SortBy rule.
             return s.GetGlobalData(a.Get("name"), a.Page, a.PageSize, sortBy.empty() ? "blocknum" : sortBy, a.Inverse);
         },
         true},
        {G, "/api/balance/", "DataControl.Balance", {{2, {{"address", R::Address}, {"token", R::Presence}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetWalletBalance(a.Get("address"), UpperAscii(a.Get("token"))); }},
        {G, "/api/token_info_details/", "DataControl.TokenInfoDetails",
         {{4, {{"tab", R::TabTokenDetails}, {"symbol", R::Presence}, {"page", R::Page}, {"pagesize", R::PageSize}}}},
         [](IDataSource& s, const TArgValues& a) {
             // The symbol is upper-cased again because LowerArgs has lowered the whole query.
             return s.GetTokenTransactions(a.Get("tab"), UpperAscii(a.Get("symbol")), a.Page, a.PageSize);
         },
         true},
        {G, "/api/token_info/", "DataControl.TokenInfo", {{1, {{"symbol", R::Presence}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetTokenInfoData(UpperAscii(a.Get("symbol"))); }},
        {G, "/api/statistics/", "DataControl.Statistics",
         {{1, {{"tab", R::TabStatistics}}},
          {4, {{"tab", R::TabStatistics}, {"date_from", R::DateFrom}, {"date_to", R::DateTo}, {"step", R::Step}}}},
         [](IDataSource& s, const TArgValues& a) {
             // With "tab" alone the dates are empty texts and the step keeps its default of 86400.
             return s.GetStatisticsData(a.Get("tab"), a.Get("date_from"), a.Get("date_to"), a.Step);
         },
         true},
        {G, "/api/mining_info/", "DataControl.MiningInfo", {{0, {}}},
         [](IDataSource& s, const TArgValues&) { return s.GetMiningData(); }, true, "no arguments expected"},
        {G, "/api/service/get_data/", "DataControl.ServiceGetData", {{1, {{"name", R::ServiceName}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetServiceData(a.Get("name")); }},
        {G, "/api/service_info/", "DataControl.ServiceInfo", {{1, {{"name", R::ServiceName}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GetServiceInfo(a.Get("name")); }, false, "bad arguments count",
         "service is not exists"},

        {P, "/api/create/cryptocontainer/", "DataControl.CreateCryptocontainer", {{1, {{"pass", R::PassCreate}}}},
         [](IDataSource& s, const TArgValues& a) { return s.GenNewCrypto(a.Get("pass")); }},
        {P, "/api/restore/cryptocontainer/keys/", "DataControl.RestoreCryptocontainer",
         {{2, {{"keys", R::WordsBlank}, {"pass", R::PassPost}}}},
         [](IDataSource& s, const TArgValues& a) { return s.RestoreCryptoContainerKeys(a.Words, a.Get("pass")); }},
        {P, "/api/check/cryptocontainer/keys/", "DataControl.CheckCryptocontainer", {{1, {{"keys", R::WordsBlank}}}},
         [](IDataSource& s, const TArgValues& a) { return s.CheckCryptoContainerKeys(a.Words); }},
        {P, "/api/create/transaction/", "DataControl.CreateTransaction",
         {{5, {{"address", R::Address}, {"pass", R::PassPost}, {"to", R::Address, kTo}, {"symbol", R::Presence}, {"amount", R::Amount}}}},
         [](IDataSource& s, const TArgValues& a) {
             // Unlike the GET row, the password must have at least 6 characters here.
             return s.GenNewTransaction(a.Get("address"), a.Get("pass"), a.Get("to"), UpperAscii(a.Get("symbol")), a.Get("amount"), 0);
         },
         false, "bad arguments count", nullptr, false, true},
        {P, "/api/create/token/", "DataControl.CreateToken",
         {{6,
           {{"address", R::Address},
            {"pass", R::PassPost},
            {"name", R::NameLetters, nullptr, true},
            {"symbol", R::Symbol, nullptr, true},
            {"emission", R::Emission, nullptr, true},
            {"capacity", R::Capacity, nullptr, true}}}},
         [](IDataSource& s, const TArgValues& a) {
             // The POST name takes letters only, while the GET row also allows "_"; the symbol
             // gets the same "Q" suffix.
             return s.GenNewToken(a.Get("address"), a.Get("pass"), a.Get("name"), UpperAscii(a.Get("symbol")) + "Q", a.Emission, a.Capacity);
         },
         false, "bad arguments count", nullptr, true},
        {P, "/api/buy/qm/", "DataControl.BuyQM", {{2, {{"address", R::Address}, {"pass", R::PassPost}}}},
         [](IDataSource& s, const TArgValues& a) { return s.BuyQM(a.Get("address"), a.Get("pass")); }},
    };
    return routes;
}

// Adds to the answer without clearing it, so callers use it while the answer is still empty. A
// null item leaves that field out.
void Refuse(TJsonAnswer& answer, const char* item, const std::string& error) {
    if (item) answer["item"] = item;
    answer["success"] = false;
    answer["error"] = error;
}

// Runs one request against its row: choose the form, check the arguments in order, call the data
// source. Each refusal returns early, so its log has an enter line without a leave line.
void RunRoute(const TRoute& r, const TRequest& request, TParams& params, TBodyParams& body, IDataSource& source,
              TJsonAnswer& answer) {
    WebServerLog.DoAlert(r.LogName, "procedureEnter");
    TArgValues values;
    const TForm* form = nullptr;
    const bool get = r.Method == ReqType::stGet;
    if (get) {
        // The arguments are cut from the path as received, not from the lowered copy used for
        // matching, so passwords and addresses keep their case.
        std::string args = request.URIPath.substr(r.Path.size());
        params.FData = r.LowerArgs ? LowerAscii(args) : std::move(args);
        const int32_t count = params.GetArgsCount();
        // Counts differ between the forms of a row, so at most one matches.
        // "?name=tokens&page=1&pagesize=20" has 3 arguments and picks the first general_info form;
        // text without a leading "?" counts as 0.
        for (const TForm& f : r.Forms)
            if (f.Count == count) form = &f;
        if (!form) return Refuse(answer, nullptr, r.CountError);
        if (r.Trace) WebServerLog.DoAlert(r.LogName, "Pase args");
    } else {
        // POST rows have a single form, and front() relies on it being there.
        form = &r.Forms.front();
        body.FData = TrimText(request.StrData);
        TStrings keys;
        for (const TArg& a : form->Args) keys.emplace_back(a.Key);
        std::string item, reason;
        // After this succeeds each key is known to be present, so the loop below has no missing
        // case to handle for POST.
        if (!body.CheckKeys({static_cast<uint8_t>(form->Count)}, keys, item, reason))
            return Refuse(answer, r.ItemOnKeyCheck ? item.c_str() : nullptr, reason);
    }
    for (size_t i = 0; i < form->Args.size(); ++i) {
        const TArg& a = form->Args[i];
        // Positions are 1-based, hence i + 1. A JSON null, array or object arrives as an empty
        // text and is left to the rule to judge.
        std::string value = get ? params.GetKeyValue(a.Key, static_cast<int32_t>(i + 1)) : body.GetKeyValue(a.Key);
        // A real value cannot equal the mark, because values are trimmed of control characters at
        // both ends. An argument given as "name=" is therefore empty, not missing.
        if (get && value == kAbsentMark)
            return Refuse(answer, a.Item ? a.Key : nullptr, std::string("argument '") + a.Key + "' is not found");
        // On success the checked form goes into values, where the following rules and the final
        // call find it.
        if (auto error = CheckArgument(a.Rule, a.Key, std::move(value), a.Error, values))
            return Refuse(answer, a.Item ? a.Key : nullptr, *error);
        if (r.Trace) WebServerLog.DoAlert(r.LogName, "StartPase arg" + std::to_string(i + 1));
    }
    // Replaces the whole answer. If the call throws, the assignment does not happen and the caller
    // of RouteRequest handles the exception.
    answer = r.Call(source, values);
    // The answer is known to be empty here, so the refusal mixes with no data.
    if (r.EmptyError && answer.empty()) return Refuse(answer, nullptr, r.EmptyError);
    WebServerLog.DoAlert(r.LogName, "procedureLeave");
}

}  // namespace

// Expects a request that parsed well and an empty answer object. A path or method without a row is
// refused in the JSON like a bad argument.
void RouteRequest(const TRequest& request, TParams& params, TBodyParams& body, IDataSource& source,
                  TJsonAnswer& answer) {
    const std::string path = LowerAscii(request.URIPath);
    // A prefix match is enough, since whatever follows the path is taken as arguments and judged
    // by RunRoute. A GET path sent with POST matches only if the table has a POST row for it.
    for (const TRoute& r : RouteTable())
        if (r.Method == request.Method && path.starts_with(r.Path))
            return RunRoute(r, request, params, body, source, answer);
    Refuse(answer, nullptr, "bad request");
}
