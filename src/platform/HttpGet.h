// One plain HTTP GET, bounded in time and in the bytes read.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace platform {

struct HttpAnswer {
    int status = 0;    // the status code of the answer's first line
    std::string body;  // the bytes after the header
};

// Sends "GET <path> HTTP/1.0" for an "http://host[:port][/path]" address
// (the root path when none is given) and reads the whole answer. Resolving,
// connecting, sending and reading together take at most `timeout`; an answer
// longer than `maxBytes` is refused. False with `error` set on a bad address,
// a failure, the time running out, a refused or malformed answer.
bool HttpGet(const std::string& url, std::chrono::milliseconds timeout, size_t maxBytes, HttpAnswer& answer,
             std::string& error);

}  // namespace platform
