// The answer to one request: the status line, the one Content-Type header
// and, for a well-formed request, the route's JSON object.
#pragma once

#include <string>

#include "AppCore/ByteIO.h"
#include "webserver/Abstractions.h"
#include "webserver/Pairs.h"
#include "webserver/Request.h"

// "200 OK", "400 Bad Request" or "418 I'm a Teapot" for a request's status code.
std::string StatusText(int32_t StatusCode);

class TResponse {
public:
    // Builds the whole answer; never throws.
    TResponse(const TRequest& Request, IDataSource& AApiDataSource);
    ~TResponse();
    TResponse(const TResponse&) = delete;
    TResponse& operator=(const TResponse&) = delete;

    void Reset();

    TBytes ByteData;      // the finished answer
    std::string StrData;  // the answer text while it is built
    THeaders FHeaders;
    TParams FParams;
    TBodyParams FBody;
};
