// One HTTP request: its request line, header block and body, and the status
// that a malformed request is answered with.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "webserver/Pairs.h"

enum class ReqType : uint8_t { stGet = 0, stPost = 1, stUnknown = 2 };

class TRequest {
public:
    // Keeps the bytes and parses the request they begin with. Never throws.
    explicit TRequest(TByteView AData);
    ~TRequest();
    TRequest(const TRequest&) = delete;
    TRequest& operator=(const TRequest&) = delete;

    // Back to an empty, well-formed request with no bytes.
    void Reset();

    // 0 well formed; -1 malformed or outside the limits, -2 a method other than
    // GET and POST (both answered 400), -3 an HTTP version other than 1.1 (418).
    int32_t StatusCode = 0;
    TBytes ByteData;
    std::string StrData;  // after parsing: the body, as valid UTF-8
    ReqType Method = ReqType::stUnknown;
    std::string URIPath;  // path and query of the request line, trimmed
    std::string HTTPVer;  // the three characters after "HTTP/"
    THeaders FHeaders;
    TParams FBody;

private:
    void Parse();
};
