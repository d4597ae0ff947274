/*
 * Decides whether the bytes received so far hold a whole request, and where it ends. ScanRequest
 * keeps no state between calls, so it is given the data from its first byte each time. It finds
 * the blank line, walks the header lines for a body length, then compares that length with what
 * has arrived.
 */
#include "webserver/RequestFrame.h"

#include <optional>

namespace {

// Only the first argument is folded, so lowerName must already be in lower case.
bool SameNameAscii(std::string_view a, std::string_view lowerName) {
    if (a.size() != lowerName.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (c != lowerName[i]) return false;
    }
    return true;
}

// The value of a Content-Length header: digits between optional blanks or
// tabs, at most kMaxBody. Nothing for any other value.
std::optional<size_t> ContentLength(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t')) v.remove_suffix(1);
    if (v.empty()) return std::nullopt;
    size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<size_t>(c - '0');
        // Testing after each digit keeps n at or below 65536 before the next multiplication, so a
        // long run of digits cannot overflow it.
        if (n > kMaxBody) return std::nullopt;
    }
    return n;
}

}  // namespace

TRequestFrame ScanRequest(std::string_view bytes) {
    TRequestFrame f;
    const auto refused = [&f] {
        f.State = TRequestFrame::TState::Refused;
        return f;
    };
    const std::string_view window = bytes.substr(0, kMaxHeaderBlock);
    const size_t headEnd = window.find("\r\n\r\n");
    if (headEnd == std::string_view::npos || headEnd + 4 > kMaxHeaderBlock) {
        // Below 16384 bytes the blank line may still arrive; from there on it would come too late.
        if (bytes.size() >= kMaxHeaderBlock) return refused();
        return f;  // NeedMore
    }
    f.HeadEnd = headEnd;
    f.LineEnd = window.find("\r\n");

    std::optional<size_t> length;
    size_t lines = 0;
    // The last header line ends at headEnd, which moves pos to headEnd + 2 and ends the loop. With
    // no header lines pos starts there.
    for (size_t pos = f.LineEnd + 2; pos < headEnd + 2;) {
        const size_t end = window.find("\r\n", pos);  // never past headEnd + 2
        const std::string_view line = window.substr(pos, end - pos);
        pos = end + 2;
        if (++lines > kMaxHeaderLines) return refused();
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !SameNameAscii(line.substr(0, colon), "content-length")) continue;
        if (length) return refused();  // repeated, even with the same value
        length = ContentLength(line.substr(colon + 1));
        if (!length) return refused();
    }

    const size_t bodyStart = headEnd + 4;
    if (length) {
        // The offsets are already set here, but Length stays 0 until the body is complete.
        if (bytes.size() < bodyStart + *length) return f;  // NeedMore
        f.Length = bodyStart + *length;
    } else {
        if (bytes.size() - bodyStart > kMaxBody) return refused();
        f.Length = bytes.size();
    }
    f.State = TRequestFrame::TState::Complete;
    return f;
}
