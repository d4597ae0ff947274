// Bytes from a client through the request parser, the router and the answer:
// never a crash, and every answer begins with a status line and the one
// header, its body (if any) valid JSON.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "webserver/Response.h"

namespace {

// Answers every operation with an object holding a text of the node's own
// that is not valid UTF-8, so the printer's replacement runs too.
class TEchoSource : public IDataSource {
    // 0xC3 opens a two-byte sequence that "(" cannot continue, and 0xFF never occurs in UTF-8, so
    // printing this text unchanged would give a body that fails the JSON check below. The fraction
    // puts a non-integer number through the printer as well.
    static TJsonAnswer A() { return TJsonAnswer{{"success", true}, {"text", "\xC3(\xFF"}, {"n", 1.5}}; }

public:
    // The operations ignore their arguments: a run exercises how the arguments are cut out and
    // checked before the call, and how the answer is printed after it.
    TJsonAnswer GenNewCrypto(const std::string&) override { return A(); }
    TJsonAnswer GenNewTransaction(const std::string&, const std::string&, const std::string&, const std::string&,
                                  const std::string&, double) override { return A(); }
    TJsonAnswer CheckTransaction(const std::string&) override { return A(); }
    TJsonAnswer GenNewToken(const std::string&, const std::string&, const std::string&, const std::string&, uint64_t,
                            uint64_t) override { return A(); }
    TJsonAnswer BuyQM(const std::string&, const std::string&) override { return A(); }
    // An object with no members, so an answer lacking even "success" is printed too.
    TJsonAnswer CheckQM(const std::string&) override { return TJsonAnswer::object(); }
    TJsonAnswer OpenWallet(const std::string&, const std::string&) override { return A(); }
    TJsonAnswer RestoreCryptoContainerKeys(const TStrings&, const std::string&) override { return A(); }
    TJsonAnswer CheckCryptoContainerKeys(const TStrings&) override { return A(); }
    TJsonAnswer GetAccBalances(const std::string&) override { return A(); }
    TJsonAnswer GetAccData(const std::string&, const TStrings&) override { return A(); }
    TJsonAnswer GetAccDataDetails(const std::string&, const std::string&, const TStrings&, int32_t, int32_t, TTransType,
                                  const std::string&, const std::string&) override { return A(); }
    TJsonAnswer GetTokenListData(const std::string&) override { return A(); }
    TJsonAnswer GetGlobalData(const std::string&, int32_t, int32_t, const std::string&, bool) override { return A(); }
    TJsonAnswer GetTransData(const std::string&) override { return A(); }
    TJsonAnswer GetTokenInfoData(const std::string&) override { return A(); }
    TJsonAnswer GetWalletBalance(const std::string&, const std::string&) override { return A(); }
    TJsonAnswer GetTokenTransactions(const std::string&, const std::string&, int32_t, int32_t) override { return A(); }
    TJsonAnswer GetStatisticsData(const std::string&, const std::string&, const std::string&, int64_t) override {
        return A();
    }
    TJsonAnswer GetMiningData() override { return A(); }
    TJsonAnswer RegNewService(const std::string&, const std::string&, const std::string&) override { return A(); }
    TJsonAnswer SetServiceData(const std::string&, const std::string&, const std::string&, const TSRData&) override {
        return A();
    }
    TJsonAnswer GetServiceData(const std::string&) override { return A(); }
    TJsonAnswer GetServiceInfo(const std::string&) override { return TJsonAnswer::object(); }
};

// The first byte picks the form: raw bytes, or the rest as the query of a GET
// route or the body of a POST route, so the runs reach the argument rules.
std::string Shape(const uint8_t* data, size_t size) {
    // The position in this table is part of the input format. Adding or moving a path changes
    // which route a saved input reaches, and a longer table also shifts where the POST bytes
    // begin.
    static const char* const kPaths[] = {
        "/api/create/cryptocontainer/", "/api/restore/cryptocontainer/keys/", "/api/check/cryptocontainer/keys/",
        "/api/create/transaction/",     "/api/create/token/",                 "/api/check/transaction/",
        "/api/transaction_info/",       "/api/checkqm/",                      "/api/address_balances/",
        "/api/address_info/",           "/api/address_info_details/",         "/api/address_tokens/",
        "/api/general_info/",           "/api/balance/",                      "/api/token_info_details/",
        "/api/token_info/",             "/api/statistics/",                   "/api/mining_info/",
        "/api/service/get_data/",       "/api/service_info/",                 "/api/buy/qm/"};
    constexpr size_t kCount = sizeof kPaths / sizeof kPaths[0];
    // Empty input keeps both offset and length at zero; otherwise size - 1 would wrap around to a
    // huge length.
    const std::string rest(reinterpret_cast<const char*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    const unsigned mode = size ? data[0] : 0;
    // With 21 paths, 0x20 to 0x34 make a GET and 0x35 to 0x49 a POST. Byte 0x36 gives 22, which is
    // not below 21, so it is a POST to path 22 % 21 = 1. Outside that range the input goes through
    // whole, first byte included.
    if (mode < 0x20 || mode >= 0x20 + 2 * kCount) return std::string(reinterpret_cast<const char*>(data), size);
    const char* path = kPaths[(mode - 0x20) % kCount];
    // The rest goes in unescaped, so its spaces and line breaks can end the request line early or
    // add headers.
    if (mode - 0x20 < kCount) return std::string("GET ") + path + "?" + rest + " HTTP/1.1\r\nHost: f\r\n\r\n";
    // The declared length always equals the body's, so wrong lengths come only from raw inputs.
    return std::string("POST ") + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(rest.size()) + "\r\n\r\n" + rest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TEchoSource source;
    // Named so that the bytes outlive the view handed to the request.
    const std::string bytes = Shape(data, size);
    const TRequest request(TByteView(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    const TResponse response(request, source);
    const std::string_view answer(reinterpret_cast<const char*>(response.ByteData.data()), response.ByteData.size());
    // Starts with the line break closing the status line and ends with the blank line before the
    // body.
    const std::string_view head = "\r\nContent-Type: application/json\r\n\r\n";
    const size_t end = answer.find(head);
    if (!answer.starts_with("HTTP/1.1 ") || end == std::string_view::npos) std::abort();
    // 9 is the length of "HTTP/1.1 ". For a 200 answer the header is found at 15, leaving the 6
    // characters "200 OK". Another header in between would land in this text and match no status
    // below.
    const std::string_view status = answer.substr(9, end - 9);
    const std::string_view body = answer.substr(end + head.size());
    if (status == "200 OK") {
        // Reports bad JSON by its result instead of throwing, and refuses an empty body or invalid
        // UTF-8.
        if (!nlohmann::json::accept(body)) std::abort();
    } else if ((status != "400 Bad Request" && status != "418 I'm a Teapot") || !body.empty()) {
        // Reached by any other status, and by a 400 or 418 that carries a body.
        std::abort();
    }
    return 0;
}
