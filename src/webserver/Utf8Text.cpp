/*
 * Splits byte strings into UTF-8 sequences and builds decoding, repair and counting on that one
 * step. SequenceAt judges the bytes at one index; the three callers walk the text with it and move
 * on by the sequence length, or by one byte after a bad one, so they agree on where each code
 * point begins. AppendUtf8 is the reverse step and does not check its code point.
 */
#include "webserver/Utf8Text.h"

namespace {

// Length of the well-formed sequence starting at text[i] and its code point;
// 0 when the byte at i starts none.
size_t SequenceAt(std::string_view text, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    char32_t min;
    // 80 to BF are continuation bytes, and C0 and C1 could start nothing but overlong forms, so
    // none of them is accepted as a first byte.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // The callers keep i below text.size(), so the subtraction cannot wrap; a sequence cut off by
    // the end counts as bad.
    if (text.size() - i < len) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // E0 80 80 passes the byte checks but gives 0, below the 0x800 minimum for three bytes; ED A0
    // 80 gives the surrogate D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t cp;
        const size_t len = SequenceAt(text, i, cp);
        out.push_back(len ? cp : kReplacementChar);
        // E2 82 41 is bad at E2 and again at 82, then gives 'A': three code points.
        i += len ? len : 1;
    }
    return out;
}

std::string ValidUtf8(std::string_view bytes) {
    size_t i = 0;
    char32_t cp;
    // Most texts are valid: copy them once.
    while (i < bytes.size()) {
        const size_t len = SequenceAt(bytes, i, cp);
        if (!len) break;
        i += len;
    }
    if (i == bytes.size()) return std::string(bytes);
    // The checked prefix is copied whole, and i stays at the first bad byte for the loop below.
    std::string out(bytes.substr(0, i));
    while (i < bytes.size()) {
        const size_t len = SequenceAt(bytes, i, cp);
        if (len) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            AppendUtf8(out, kReplacementChar);
            ++i;
        }
    }
    return out;
}

size_t CodePointCount(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); ++n) {
        char32_t cp;
        const size_t len = SequenceAt(text, i, cp);
        i += len ? len : 1;
    }
    return n;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    // Bytes of multi-byte sequences lie outside A to Z, so they pass unchanged.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return out;
}
