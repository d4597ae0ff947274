// Where one HTTP request ends in the bytes received so far: its header block,
// then exactly Content-Length body bytes, or without that header whatever
// came with the header block. Bytes after the request are not part of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kMaxHeaderBlock = 16 * 1024;  // request line to blank line, inclusive
constexpr size_t kMaxHeaderLines = 100;        // header lines after the request line
constexpr size_t kMaxBody = 64 * 1024;

struct TRequestFrame {
    enum class TState : uint8_t {
        NeedMore,  // the request is not complete yet
        Complete,  // the request is the first Length bytes
        Refused,   // the bytes can never form an acceptable request: answer 400
    };
    TState State = TState::NeedMore;
    size_t Length = 0;
    // Offset of the CR LF that ends the request line and of the blank line's
    // CR LF CR LF, when the header block is complete.
    size_t LineEnd = 0;
    size_t HeadEnd = 0;  // the body starts at HeadEnd + 4
};

// Never throws; looks at no byte past the limits.
TRequestFrame ScanRequest(std::string_view bytes);
