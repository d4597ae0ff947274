// Raw request bytes against the exact answer bytes.
#include <gtest/gtest.h>

#include <string>

#include "FakeDataSource.h"
#include "webserver/JsonAnswer.h"
#include "webserver/RequestFrame.h"
#include "webserver/Response.h"

namespace {

// The three header texts end with the blank line and carry no Content-Length, and answers are
// compared byte for byte. For 400 and 418 the text is the whole answer, with no JSON behind it.
const std::string k200 = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
const std::string k400 = "HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\n\r\n";
const std::string k418 = "HTTP/1.1 418 I'm a Teapot\r\nContent-Type: application/json\r\n\r\n";
// The recording source echoes the name of the operation it was asked for, so an equal answer
// proves that the request was parsed and routed as far as GetMiningData.
const std::string kMiningAnswer = k200 + R"({"answered":"GetMiningData"})";

std::string Answer(const std::string& raw, TRecordingSource& source) {
    const TRequest request(TByteView(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()));
    const TResponse response(request, source);
    return std::string(response.ByteData.begin(), response.ByteData.end());
}

std::string Answer(const std::string& raw) {
    TRecordingSource source;
    return Answer(raw, source);
}

// Makes numbered lines from "X-0: v" on, each with its own line end. The caller still has to add
// the empty line that closes the header block.
std::string Headers(size_t lines) {
    std::string h;
    for (size_t i = 0; i < lines; ++i) h += "X-" + std::to_string(i) + ": v\r\n";
    return h;
}

TEST(Request, MalformedRequestsGetTheBareStatus) {
    // Closes the header block, so a case that uses it differs from a good request in the request
    // line alone. Version texts are compared by their beginning: HTTP/1.10 passes as HTTP/1.1,
    // while 1.0 and 2 get 418 instead of 400.
    const std::string host = "Host: t\r\n\r\n";
    struct Case {
        std::string raw, answer;
    } cases[] = {
        {"GET /api/mining_info/ HTTP/1.1\r\n" + host, kMiningAnswer},
        {"get /api/mining_info/ HTTP/1.1\r\n" + host, k400},
        {"PUT /api/mining_info/ HTTP/1.1\r\n" + host, k400},
        {"GETX /api/mining_info/ HTTP/1.1\r\n" + host, kMiningAnswer},  // only the beginning is compared
        {"GET /api/mining_info/ HTTP/1.0\r\n" + host, k418},
        {"GET /api/mining_info/ HTTP/2\r\n" + host, k418},
        {"GET /api/mining_info/ HTTP/1.10\r\n" + host, kMiningAnswer},
        {"GET /api/mining_info/\r\n" + host, k400},  // no "HTTP/"
        {"GET /mining_info/ HTTP/1.1\r\n" + host, k400},
        {"GET /API/mining_info/ HTTP/1.1\r\n" + host, k400},  // "/api/" is case-sensitive
        {"GET /api/mining_info/ HTTP/1.1\r\n\r\n", k400},     // no header lines
        {"GET /api/mining_info/ HTTP/1.1\r\nHost: t\r\n", k400},  // no blank line
        {"GET /api/mining_info/ HTTP/1.1", k400},
        {"", k400},
        {"\r\n\r\n", k400},
        {"GET HTTP/1.1\r\n" + host, k400},
        {"POSTHTTP/1.1\r\n" + host, k400},
    };
    for (const auto& c : cases) EXPECT_EQ(Answer(c.raw), c.answer) << c.raw;
}

TEST(Request, HeaderAndBodyLimits) {
    const std::string line = "GET /api/mining_info/ HTTP/1.1\r\n";
    const std::string post = "POST /api/buy/qm/ HTTP/1.1\r\n";
    // One member where the route wants two. The answer "bad arguments count" therefore proves that
    // the body was cut out and parsed, since a refused frame would give the bare 400.
    const std::string body = R"({"address":"x"})";
    // The long filler is sized to meet the limit exactly: "X: " takes 3 bytes and the two closing
    // line ends 4, which is the 7 taken off, so request line, filler and ends add up to
    // kMaxHeaderBlock. With 6 taken off the block is one byte too long.
    struct Case {
        std::string raw, answer;
    } cases[] = {
        {line + Headers(100) + "\r\n", kMiningAnswer},
        {line + Headers(101) + "\r\n", k400},
        {line + "X: " + std::string(kMaxHeaderBlock - line.size() - 7, 'a') + "\r\n\r\n", kMiningAnswer},
        {line + "X: " + std::string(kMaxHeaderBlock - line.size() - 6, 'a') + "\r\n\r\n", k400},
        {line + "Content-Length: abc\r\n\r\n", k400},
        {line + "Content-Length: -1\r\n\r\n", k400},
        {line + "Content-Length:\r\n\r\n", k400},
        {line + "Content-Length: 1 2\r\n\r\nab", k400},
        {line + "Content-Length: 2\r\ncontent-length: 2\r\n\r\nab", k400},  // repeated, same value
        {line + "Content-Length: 65537\r\n\r\n", k400},
        {line + "Content-Length: 99999999999999999999999\r\n\r\n", k400},
        {line + "Content-Length: 0\r\n\r\n", kMiningAnswer},
        {line + "Host: t\r\n\r\n" + std::string(kMaxBody + 1, 'b'), k400},  // no length, too much came
        {post + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body,
         k200 + R"({"success":false,"error":"bad arguments count"})"},
        {post + "CONTENT-LENGTH:\t" + std::to_string(body.size()) + " \r\n\r\n" + body,
         k200 + R"({"success":false,"error":"bad arguments count"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Answer(c.raw), c.answer) << c.raw.substr(0, 120);

    // A body of exactly the largest length is read whole.
    const std::string big = "{\"a\":\"" + std::string(kMaxBody - 8, 'x') + "\"}";
    // The JSON around the filler is 8 bytes, 6 before it and 2 after. The request below spells
    // 65536 out, so it has to be changed along with kMaxBody.
    ASSERT_EQ(big.size(), kMaxBody);
    EXPECT_EQ(Answer(post + "Content-Length: 65536\r\n\r\n" + big), k200 + R"({"success":false,"error":"bad arguments count"})");
}

TEST(Request, FrameWaitsForTheWholeBodyAndIgnoresLaterBytes) {
    const std::string head = "POST /api/buy/qm/ HTTP/1.1\r\nContent-Length: 10\r\n\r\n";
    EXPECT_EQ(ScanRequest("POST /api/buy/qm/ HTTP/1.1\r\nContent-Len").State, TRequestFrame::TState::NeedMore);
    EXPECT_EQ(ScanRequest(head).State, TRequestFrame::TState::NeedMore);
    EXPECT_EQ(ScanRequest(head + "123456789").State, TRequestFrame::TState::NeedMore);
    const TRequestFrame done = ScanRequest(head + "0123456789GET more");
    EXPECT_EQ(done.State, TRequestFrame::TState::Complete);
    EXPECT_EQ(done.Length, head.size() + 10);
    // Without a blank line the scan waits one byte short of the limit and refuses at the limit, so
    // a header that never ends cannot be collected without bound.
    EXPECT_EQ(ScanRequest(std::string(kMaxHeaderBlock - 1, 'a')).State, TRequestFrame::TState::NeedMore);
    EXPECT_EQ(ScanRequest(std::string(kMaxHeaderBlock, 'a')).State, TRequestFrame::TState::Refused);

    // A request whose body never came is refused when it is parsed as it is.
    EXPECT_EQ(Answer(head + "12"), k400);
}

TEST(Request, TwoRequestsInOneWriteAnswerTheFirst) {
    TRecordingSource source;
    const std::string first = "GET /api/mining_info/ HTTP/1.1\r\nHost: t\r\n\r\n";
    const std::string second = "GET /api/token_info/?symbol=abc HTTP/1.1\r\nHost: t\r\n\r\n";
    EXPECT_EQ(Answer(first + second, source), kMiningAnswer);
    EXPECT_EQ(source.Calls, TStrings{"GetMiningData()"});

    // With a length the body ends where it says; what follows is not read.
    source.Calls.clear();
    const std::string body = R"({"address":"11111111111111111111111","pass":"123456"})";
    const std::string post = "POST /api/buy/qm/ HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    EXPECT_EQ(Answer(post + body + post + body, source), k200 + R"({"answered":"BuyQM"})");
    EXPECT_EQ(source.Calls, TStrings{"BuyQM(11111111111111111111111|123456)"});
}

TEST(Request, BodyThatIsNoSingleObject) {
    const std::string post = "POST /api/buy/qm/ HTTP/1.1\r\nHost: t\r\n\r\n";
    // The ~ delimiter is needed because the text itself contains a bracket followed by a quote,
    // which would end a plain raw string early.
    const std::string refused = k200 + R"~({"success":false,"error":"bad arguments format(JSON object expected)"})~";
    // With no Content-Length the body is whatever follows the blank line, so the empty text and
    // the blanks reach the JSON check and get its answer, not a 400.
    for (const std::string body : {"", "   ", "[1,2]", R"({"a":1} x)", R"({"a":1}{"b":2})", "\"text\"", "{"})
        EXPECT_EQ(Answer(post + body), refused) << body;
    // Blanks around the object are removed first.
    EXPECT_EQ(Answer(post + "\r\n {\"a\":1} \r\n"), k200 + R"({"success":false,"error":"bad arguments count"})");
}

TEST(Request, InvalidUtf8BecomesReplacementCharacters) {
    TRecordingSource source;
    // Neither 0xFF nor 0xFE can occur in UTF-8, so each becomes one U+FFFD. Content-Length counts
    // the six raw password bytes, before the replacement makes them longer.
    const std::string body = "{\"address\":\"11111111111111111111111\",\"pass\":\"pa\xFF\xFEss\"}";
    const std::string raw = "POST /api/buy/qm/ HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    EXPECT_EQ(Answer(raw, source), k200 + R"({"answered":"BuyQM"})");
    EXPECT_EQ(source.Calls, TStrings{"BuyQM(11111111111111111111111|pa\uFFFD\uFFFDss)"});

    // A string from the node that is not valid UTF-8 still gives a body.
    EXPECT_EQ(PrintAnswer(TJsonAnswer{{"name", "ab\xC3"}, {"n", 1}}), "{\"name\":\"ab\uFFFD\",\"n\":1}");
}

// Whole values print without fraction or exponent up to 9007199254740991, which is 2^53 - 1; one
// more already takes the floating form. The last row rounds to 2^64 as a double, which no 64-bit
// integer can hold.
TEST(Request, NumbersPrintIntegralValuesAsIntegers) {
    struct Case {
        double v;
        std::string text;
    } cases[] = {
        {42000000.0, "42000000"},
        {-5.0, "-5"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1, "0.1"},
        {1.5e-9, "1.5e-09"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9.007199254740992e+15"},
        {18446744073709551615.0, "1.8446744073709552e+19"},
    };
    for (const auto& c : cases) EXPECT_EQ(PrintAnswer(JsonFromDouble(c.v)), c.text) << c.v;
}

}  // namespace
