// One table of requests against the answer and the data-source call they make.
#include <gtest/gtest.h>

#include <string>

#include "FakeDataSource.h"
#include "support/TempFolder.h"
#include "webserver/JsonAnswer.h"
#include "webserver/Response.h"

namespace {

const std::string A = "1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2";
const std::string B = "3J98t1WpEZ73CNmQviecrnyiWrnqRhWNLy";

// The keys rule accepts 47 words. Only the words after the first get the separator in front, so
// the text neither starts nor ends with one.
std::string Words47(const std::string& sep) {
    std::string s;
    for (int i = 0; i < 47; ++i) s += (i ? sep : "") + std::string("abandon");
    return s;
}

struct TExchange {
    std::string answer;  // the JSON text
    TStrings calls;
};

// Sends raw bytes through TRequest and TResponse with its own source, so no call is carried over
// between cases. Without next the source echoes the operation's name; with it the source gives
// that answer, which lets a case test how the route treats an empty object.
TExchange Run(const std::string& raw, std::optional<TJsonAnswer> next = std::nullopt) {
    TRecordingSource source;
    source.NextAnswer = std::move(next);
    const TRequest request(TByteView(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    const TResponse response(request, source);
    const std::string all(response.ByteData.begin(), response.ByteData.end());
    // Everything up to the first blank line is dropped, so the status is not compared here. A bare
    // status ends with the blank line and comes out as an empty text, which no expected answer in
    // the tables matches.
    const size_t body = all.find("\r\n\r\n");
    return {body == std::string::npos ? all : all.substr(body + 4), source.Calls};
}

TExchange Get(const std::string& pathAndQuery, std::optional<TJsonAnswer> next = std::nullopt) {
    return Run("GET " + pathAndQuery + " HTTP/1.1\r\nHost: t\r\n\r\n", std::move(next));
}

TExchange Post(const std::string& path, const std::string& body) {
    return Run("POST " + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Texts are put in without JSON escaping, so they must hold no quote or backslash. Key order
// counts, because whole answers are compared as text.
std::string Refusal(const std::string& error) { return R"({"success":false,"error":")" + error + "\"}"; }
std::string ItemRefusal(const std::string& item, const std::string& error) {
    return R"({"item":")" + item + R"(","success":false,"error":")" + error + "\"}";
}
std::string Answered(const std::string& op) { return R"({"answered":")" + op + "\"}"; }

// got is filled while the table is being built, so all requests of a table have run before the
// first comparison. what only labels a failure.
struct TRouteCase {
    const char* what;
    TExchange got;
    std::string answer;
    TStrings calls;
};

// The calls are compared as well as the answer. This catches a route that gives the right refusal
// but asks the source all the same, or one that passes changed arguments on.
void Check(const std::vector<TRouteCase>& cases) {
    for (const auto& c : cases) {
        EXPECT_EQ(c.got.answer, c.answer) << c.what;
        EXPECT_EQ(c.got.calls, c.calls) << c.what;
    }
}

TEST(Routes, CountsAbsentMarksAndKeyCase) {
    const std::string bal = "/api/balance/?address=" + A;
    // Pairs are counted before keys are looked up. A closing & adds nothing, but an empty pair in
    // the middle does: address, nothing and token make three. The first key matches in any case,
    // the second only as written. Text between the path and the ? hides the query, so the count
    // fails. The symbol reaches the source in capitals, yet is not percent-decoded: %41+b becomes
    // %41+B.
    Check({
        {"exact count", Get(bal + "&token=tvrc"), Answered("GetWalletBalance"), {"GetWalletBalance(" + A + "|TVRC)"}},
        {"too few", Get(bal), Refusal("bad arguments count"), {}},
        {"too many", Get(bal + "&token=x&z=1"), Refusal("bad arguments count"), {}},
        {"final & not counted", Get(bal + "&token=x&"), Answered("GetWalletBalance"), {"GetWalletBalance(" + A + "|X)"}},
        {"empty pair counted", Get(bal + "&&token=x"), Refusal("bad arguments count"), {}},
        {"second key exact", Get(bal + "&Token=x"), Refusal("argument 'token' is not found"), {}},
        {"first key any case", Get("/api/balance/?ADDRESS=" + A + "&token=x"), Answered("GetWalletBalance"),
         {"GetWalletBalance(" + A + "|X)"}},
        {"key without =", Get("/api/balance/?address" + A + "&token=x"), Refusal("argument 'address' is not found"), {}},
        {"absent before its rule", Get("/api/balance/?a=1&token=x"), Refusal("argument 'address' is not found"), {}},
        {"no arguments expected", Get("/api/mining_info/?x=1"), Refusal("no arguments expected"), {}},
        {"mining", Get("/api/mining_info/"), Answered("GetMiningData"), {"GetMiningData()"}},
        {"query not right after the prefix", Get("/api/balance/xyz?address=" + A + "&token=x"),
         Refusal("bad arguments count"), {}},
        {"no slash before the query", Get("/api/balance?address=" + A + "&token=x"), Refusal("bad request"), {}},
        {"unknown path", Get("/api/nothing/"), Refusal("bad request"), {}},
        {"path in capitals", Get("/api/BALANCE/?address=" + A + "&token=x"), Answered("GetWalletBalance"),
         {"GetWalletBalance(" + A + "|X)"}},
        {"value taken literally", Get("/api/token_info/?symbol=%41+b"), Answered("GetTokenInfoData"),
         {"GetTokenInfoData(%41+B)"}},
    });
}

// Create, restore and token routes exist for both methods, but the two do not follow the same
// rules, so a test of one says nothing about the other. Buying is refused over GET and the balance
// over POST.
TEST(Routes, MethodsAndTwins) {
    // One character under the least length of 6. Both create routes apply that length, while GET
    // transfer and GET token creation take a password of one character.
    const std::string shortPass = "12345";
    // GET splits the words on _ and POST on blanks, so 47 words joined the wrong way fail the
    // count. The 46-word case cuts the first 8 characters, which are "abandon_", and puts an a
    // before the next word. The restore refusals differ by a blank before the bracket. A comma in
    // an amount turns into a point, 1,5 to 1.5, and a JSON number keeps its digits, 2.50 staying
    // 2.50. A new token's symbol is put in capitals and gets a Q, ab giving ABQ.
    Check({
        {"GET buy", Get("/api/buy/qm/?address=" + A + "&pass=123456"), Refusal("bad request"), {}},
        {"POST balance", Post("/api/balance/", R"({"address":")" + A + R"(","token":"x"})"), Refusal("bad request"), {}},
        {"GET create short", Get("/api/create/cryptocontainer/?pass=" + shortPass),
         Refusal("password must be at least 6 characters"), {}},
        {"POST create short", Post("/api/create/cryptocontainer/", R"({"pass":")" + shortPass + "\"}"),
         Refusal("password must be at least 6 characters"), {}},
        {"GET create", Get("/api/create/cryptocontainer/?pass=secret"), Answered("GenNewCrypto"), {"GenNewCrypto(secret)"}},
        {"GET restore short", Get("/api/restore/cryptocontainer/keys/?keys=" + Words47("_") + "&pass=1"),
         Refusal("incorrect pass argument value (too short)"), {}},
        {"POST restore short", Post("/api/restore/cryptocontainer/keys/", R"({"keys":")" + Words47(" ") + R"(","pass":"1"})"),
         Refusal("incorrect pass argument value(too short)"), {}},
        {"GET restore words on _", Get("/api/restore/cryptocontainer/keys/?keys=" + Words47(" ") + "&pass=123456"),
         Refusal("incorrect keys count"), {}},
        {"POST restore words on blanks", Post("/api/restore/cryptocontainer/keys/", R"({"pass":"123456","keys":")" + Words47(" ") + "\"}"),
         Answered("RestoreCryptoContainerKeys"), {"RestoreCryptoContainerKeys(47 words:abandon|123456)"}},
        {"GET check 46 words", Get("/api/check/cryptocontainer/keys/?keys=a" + Words47("_").substr(8)),
         Refusal("incorrect keys count"), {}},
        {"GET transfer any password", Get("/api/create/transaction/?address=" + A + "&pass=1&to=" + B + "&symbol=tvrc&amount=1,5"),
         Answered("GenNewTransaction"), {"GenNewTransaction(" + A + "|1|" + B + "|TVRC|1.5|0)"}},
        {"POST transfer short password",
         Post("/api/create/transaction/", R"({"address":")" + A + R"(","pass":"1","to":")" + B + R"(","symbol":"t","amount":"1"})"),
         Refusal("incorrect pass argument value(too short)"), {}},
        {"POST transfer numbers as written",
         Post("/api/create/transaction/", R"({"amount":2.50,"symbol":"t","to":")" + B + R"(","pass":"123456","address":")" + A + "\"}"),
         Answered("GenNewTransaction"), {"GenNewTransaction(" + A + "|123456|" + B + "|T|2.50|0)"}},
        {"GET token name with _", Get("/api/create/token/?address=" + A + "&pass=1&name=my_coin&symbol=ab&emission=2&capacity=8"),
         Answered("GenNewToken"), {"GenNewToken(" + A + "|1|my_coin|ABQ|2|8)"}},
        {"POST token name with _",
         Post("/api/create/token/", R"({"address":")" + A +
                                        R"(","pass":"123456","name":"my_coin","symbol":"ab","emission":"2","capacity":"8"})"),
         ItemRefusal("name", "incorrect name argument value"), {}},
        {"POST token numbers",
         Post("/api/create/token/", R"({"address":")" + A + R"(","pass":"123456","name":"coin","symbol":"ab","emission":2,"capacity":8})"),
         Answered("GenNewToken"), {"GenNewToken(" + A + "|123456|coin|ABQ|2|8)"}},
    });
}

// Arguments are judged in a fixed order and only the first failure is reported. Several requests
// therefore carry more than one fault, to pin down which text wins. Unlike GET, POST matches even
// the first key only as written.
TEST(Routes, RuleOrderAndItems) {
    // Two of the six pairs, both good for GET, so a case that adds the other four tests only
    // those. Used alone it fails the count.
    const std::string token = "/api/create/token/?address=" + A + "&pass=1";
    // With address x, to y and amount 0 all wrong, the answer names the address; once that is
    // right, to is next, then the amount. In POST the keys are all looked up before a value is
    // judged: address x and a one-character password do not win over the absent capacity. That
    // body has six pairs because address is written twice, so the count passes. A null counts as
    // an empty text and fails the length rule. Emission 2 passes and 1 fails; capacity 8 passes
    // and 9 fails.
    Check({
        {"first failing position wins", Get("/api/create/transaction/?address=x&pass=1&to=y&symbol=s&amount=0"),
         Refusal("incorrect address argument value"), {}},
        {"to names its own text", Get("/api/create/transaction/?address=" + A + "&pass=1&to=y&symbol=s&amount=0"),
         Refusal("incorrect to argument value"), {}},
        {"amount", Get("/api/create/transaction/?address=" + A + "&pass=1&to=" + B + "&symbol=s&amount=0"),
         Refusal("incorrect amount"), {}},
        {"amount sign", Get("/api/create/transaction/?address=" + A + "&pass=1&to=" + B + "&symbol=s&amount=-1"),
         Refusal("incorrect amount"), {}},
        {"token: address gives no item", Get("/api/create/token/?address=x&pass=1&name=a&symbol=ab&emission=2&capacity=8"),
         Refusal("incorrect address argument value"), {}},
        {"token: count gives no item", Get(token), Refusal("bad arguments count"), {}},
        {"token: absent name", Get(token + "&nam=a&symbol=ab&emission=2&capacity=8"),
         ItemRefusal("name", "argument 'name' is not found"), {}},
        {"token: long name", Get(token + "&name=" + std::string(33, 'a') + "&symbol=ab&emission=2&capacity=8"),
         ItemRefusal("name", "incorrect name argument length"), {}},
        {"token: symbol length", Get(token + "&name=a&symbol=a&emission=1&capacity=9"),
         ItemRefusal("symbol", "incorrect symbol argument length"), {}},
        {"token: symbol letters", Get(token + "&name=a&symbol=a1&emission=2&capacity=8"),
         ItemRefusal("symbol", "incorrect symbol argument value"), {}},
        {"token: emission 1", Get(token + "&name=a&symbol=ab&emission=1&capacity=8"),
         ItemRefusal("emission", "incorrect emission value"), {}},
        {"token: capacity 9", Get(token + "&name=a&symbol=ab&emission=2&capacity=9"),
         ItemRefusal("capacity", "incorrect capacity value"), {}},
        {"POST token: not an object", Post("/api/create/token/", "[]"),
         ItemRefusal("request format", "bad arguments format(JSON object expected)"), {}},
        {"POST token: count", Post("/api/create/token/", R"({"address":"x"})"), ItemRefusal("arguments", "bad arguments count"), {}},
        {"POST token: duplicates count as written",
         Post("/api/create/token/", R"({"address":"x","address":"y","pass":"1","name":"a","symbol":"b","emission":"2"})"),
         ItemRefusal("capacity", "argument 'capacity' is not found"), {}},
        {"POST token: first pair's value",
         Post("/api/create/token/", R"({"address":")" + A + R"(","pass":"123456","name":"a","symbol":"ab","emission":"2","address":"x"})"),
         ItemRefusal("capacity", "argument 'capacity' is not found"), {}},
        {"POST token: null is empty",
         Post("/api/create/token/", R"({"address":")" + A + R"(","pass":"123456","name":null,"symbol":"ab","emission":"2","capacity":"8"})"),
         ItemRefusal("name", "incorrect name argument length"), {}},
        {"POST buy: missing key no item", Post("/api/buy/qm/", R"({"address":")" + A + R"(","Pass":"123456"})"),
         Refusal("argument 'pass' is not found"), {}},
        {"POST key case", Post("/api/buy/qm/", R"({"Address":")" + A + R"(","pass":"123456"})"),
         Refusal("argument 'address' is not found"), {}},
    });
}

TEST(Routes, ListsDatesAndLowerCasedRoutes) {
    // tokens is left open for the list, whose parts are split on _. ALL in any case may stand
    // alone; at the head of a longer list it is refused, but further back it is passed on like a
    // symbol.
    const std::string info = "/api/address_info/?address=" + A + "&tokens=";
    // Five pairs, the shortest form. One more adds type, and three more add both dates and type,
    // so 5, 6 and 8 pairs pass and 7 is refused. Transactions is in mixed case to show that the
    // tab reaches the source in small letters.
    const std::string details = "/api/address_info_details/?tab=Transactions&address=" + A + "&tokens=tvrc&page=1&pagesize=10";
    // An absent type is recorded as 2, incoming as 0 and outgoing as 1. The dates of the 8-pair
    // case are the same moment in two spellings, so equal ends are allowed, and they reach the
    // source as written. 2147483647 is the largest page taken. general_info takes 3 or 5 pairs;
    // with 3 the sort falls back to blocknum and false, even for accounts, where an explicit
    // blocknum is refused. An empty object from the source becomes a refusal after the call, so
    // the call is still recorded.
    Check({
        {"ALL alone", Get(info + "all"), Answered("GetAccData"), {"GetAccData(" + A + "|ALL)"}},
        {"ALL first with more", Get(info + "ALL_TVRC"), Refusal("incorrect 'tokens' argument value"), {}},
        {"ALL later passes", Get(info + "tvrc_ALL"), Answered("GetAccData"), {"GetAccData(" + A + "|TVRC,ALL)"}},
        {"details 5", Get(details), Answered("GetAccDataDetails"), {"GetAccDataDetails(transactions|" + A + "|TVRC|1|10|2||)"}},
        {"details 6", Get(details + "&type=Incoming"), Answered("GetAccDataDetails"),
         {"GetAccDataDetails(transactions|" + A + "|TVRC|1|10|0||)"}},
        {"details 7", Get(details + "&type=all&x=1"), Refusal("bad arguments count"), {}},
        {"details 8", Get(details + "&date_from=01.02.2020_10:00:00&date_to=1.2.2020_10:00:00&type=outgoing"),
         Answered("GetAccDataDetails"),
         {"GetAccDataDetails(transactions|" + A + "|TVRC|1|10|1|01.02.2020_10:00:00|1.2.2020_10:00:00)"}},
        {"date_to before date_from", Get(details + "&date_from=01.02.2020_10:00:01&date_to=01.02.2020_10:00:00&type=all"),
         Refusal("incorrect 'date_to' value"), {}},
        {"bad date", Get(details + "&date_from=30.02.2020_10:00:00&date_to=01.03.2020_10:00:00&type=all"),
         Refusal("incorrect 'date_from' value"), {}},
        {"bad type", Get(details + "&type=both"), Refusal("incorrect 'type' value"), {}},
        {"bad tab", Get("/api/address_info_details/?tab=x&address=" + A + "&tokens=a&page=1&pagesize=1"),
         Refusal("incorrect tab argument value"), {}},
        {"empty answer refused", Get(details, TJsonAnswer::object()), Refusal("wallet is not exists"),
         {"GetAccDataDetails(transactions|" + A + "|TVRC|1|10|2||)"}},
        {"page 0", Get("/api/general_info/?name=accounts&page=0&pagesize=1"), Refusal("incorrect page number"), {}},
        {"page size 0", Get("/api/general_info/?name=accounts&page=1&pagesize=0"), Refusal("incorrect page size number"), {}},
        {"page past 32 bits", Get("/api/general_info/?name=accounts&page=2147483648&pagesize=1"), Refusal("incorrect page number"), {}},
        {"largest page", Get("/api/general_info/?name=accounts&page=2147483647&pagesize=2"), Answered("GetGlobalData"),
         {"GetGlobalData(accounts|2147483647|2|blocknum|false)"}},
        {"general lower-cased", Get("/api/general_info/?NAME=Mined&SortBy=BlockNum&Inverse=TRUE&Page=2&PageSize=3"),
         Answered("GetGlobalData"), {"GetGlobalData(mined|2|3|blocknum|true)"}},
        {"general 4", Get("/api/general_info/?name=mined&sortby=blocknum&inverse=1&page=2"), Refusal("bad arguments count"), {}},
        {"general 6", Get("/api/general_info/?name=mined&sortby=blocknum&inverse=1&page=2&pagesize=1&x=1"),
         Refusal("bad arguments count"), {}},
        {"general name", Get("/api/general_info/?name=nothing&page=1&pagesize=1"), Refusal("incorrect name argument value"), {}},
        {"sort key of another list", Get("/api/general_info/?name=accounts&sortby=blocknum&inverse=0&page=1&pagesize=1"),
         Refusal("incorrect sortby argument value"), {}},
        {"inverse number", Get("/api/general_info/?name=tokens&sortby=volume&inverse=0.0&page=1&pagesize=1"),
         Answered("GetGlobalData"), {"GetGlobalData(tokens|1|1|volume|false)"}},
        {"inverse word", Get("/api/general_info/?name=tokens&sortby=volume&inverse=yes&page=1&pagesize=1"),
         Refusal("incorrect inverse argument value"), {}},
        {"token details lower-cased", Get("/api/token_info_details/?TAB=Owners&symbol=Abc&page=1&pagesize=5"),
         Answered("GetTokenTransactions"), {"GetTokenTransactions(owners|ABC|1|5)"}},
        {"checkqm empty", Get("/api/checkqm/?address=" + A, TJsonAnswer::object()), Refusal("wallet is not exists"),
         {"CheckQM(" + A + ")"}},
        {"address_tokens text", Get("/api/address_tokens/?address=0OIl"), Refusal("incorrect id argument value"), {}},
        {"hash text", Get("/api/transaction_info/?hash=" + std::string(65, '1')), Refusal("incorrect hash argument value"), {}},
    });
}

TEST(Routes, StatisticsAndServiceNames) {
    const std::string stats = "/api/statistics/?tab=validators";
    // Exactly one day. With it the request has three pairs, which is refused; the step has to come
    // as the fourth.
    const std::string span = "&date_from=01.01.2020_00:00:00&date_to=02.01.2020_00:00:00";
    // From 01.01. 00:00:00 to 02.01. 03:46:39 is 86400 + 13599 = 99999 seconds. At step 1, with
    // both ends counted, that makes 100000 buckets and passes; one second more is refused. Service
    // names, unlike symbols, are percent-decoded: the bytes E2 84 96 become U+2116, and the blank
    // from the closing %20 is cut off. A blank in front is refused, not cut.
    Check({
        {"one argument", Get("/api/statistics/?TAB=Validators"), Answered("GetStatisticsData"), {"GetStatisticsData(validators|||86400)"}},
        {"three arguments", Get(stats + span), Refusal("bad arguments count"), {}},
        {"step absent", Get(stats + span + "&x=1"), Refusal("argument 'step' is not found"), {}},
        {"step 0", Get(stats + span + "&step=0"), Refusal("incorrect 'step' value"), {}},
        {"step text", Get(stats + span + "&step=a"), Refusal("incorrect 'step' value"), {}},
        {"step", Get(stats + span + "&step=3600"), Answered("GetStatisticsData"),
         {"GetStatisticsData(validators|01.01.2020_00:00:00|02.01.2020_00:00:00|3600)"}},
        {"most buckets", Get(stats + "&date_from=01.01.2020_00:00:00&date_to=02.01.2020_03:46:39&step=1"),
         Answered("GetStatisticsData"), {"GetStatisticsData(validators|01.01.2020_00:00:00|02.01.2020_03:46:39|1)"}},
        {"too many buckets", Get(stats + "&date_from=01.01.2020_00:00:00&date_to=02.01.2020_03:46:40&step=1"),
         Refusal("incorrect 'step' value"), {}},
        {"other tab", Get("/api/statistics/?tab=blocks"), Refusal("incorrect tab argument value"), {}},
        {"service name decoded and trimmed", Get("/api/service/get_data/?name=No%E2%84%96%201%20"), Answered("GetServiceData"),
         {"GetServiceData(No\u2116 1)"}},
        {"service name leading blank", Get("/api/service/get_data/?name=%20abc"), Refusal("incorrect name argument value"), {}},
        {"service name bar", Get("/api/service/get_data/?name=a|b"), Refusal("incorrect name argument value"), {}},
        {"service name long", Get("/api/service_info/?name=" + std::string(33, 'a')), Refusal("incorrect name argument value"), {}},
        {"service info empty", Get("/api/service_info/?name=abc", TJsonAnswer::object()), Refusal("service is not exists"),
         {"GetServiceInfo(abc)"}},
    });
}

TEST(Routes, TransferProgressLines) {
    // Declared before the capture, so the folder is destroyed after the capture that was given its
    // path.
    TempFolder tmp;
    LogCapture log(WebServerLog, tmp.path);
    (void)Get("/api/create/transaction/?address=" + A + "&pass=1&to=" + B + "&symbol=tvrc&amount=1");
    TStrings trace;
    // Keeps the text after the last "][" of each matching line; the + 2 steps over both brackets.
    // The closing bracket stays, which is why the expected texts end in ].
    for (const std::string& line : log.Lines())
        if (line.find("[DataControl.CreateTransaction]") != std::string::npos) trace.push_back(TrimText(line.substr(line.rfind("][") + 2)));
    EXPECT_EQ(trace, (TStrings{"Message: procedureEnter]", "Message: Pase args]", "Message: StartPase arg1]",
                               "Message: StartPase arg2]", "Message: StartPase arg3]", "Message: StartPase arg4]",
                               "Message: StartPase arg5]", "Message: procedureLeave]"}));
    // No password reaches the log.
    EXPECT_EQ(log.Text().find("pass=1"), std::string::npos);
}

}  // namespace
