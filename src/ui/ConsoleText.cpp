/*
 * Walks text one UTF-8 character at a time, to escape control characters and to count or cut by
 * characters. Utf8Sequence validates the bytes at an index, and its users take a single byte where
 * it finds no valid sequence, so each walk moves forward on any input.
 */
#include "ui/ConsoleText.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at text[i] and its code point; 0
// when the bytes there are not one (overlong forms, surrogates and values
// above U+10FFFF included).
size_t Utf8Sequence(std::string_view text, size_t i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    size_t len;
    // The smallest code point that needs this many bytes; anything lower is an overlong form. C0
    // 80 decodes to 0, below 0x80, and is refused.
    uint32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the continuation bytes are read, so a sequence cut off by the end of the text
    // causes no read past it.
    if (i + len > text.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// Two digits are enough: callers pass a single byte or a control code point of at most 0x9F.
void AppendHex(std::string& out, uint32_t v) {
    static const char* hex = "0123456789ABCDEF";
    out += "\\x";
    out.push_back(hex[(v >> 4) & 15]);
    out.push_back(hex[v & 15]);
}

// The length of the character at text[i]: its UTF-8 sequence, or one byte.
size_t CharLength(std::string_view text, size_t i) {
    uint32_t cp;
    const size_t len = Utf8Sequence(text, i, cp);
    return len ? len : 1;
}

}  // namespace

std::string EscapeConsoleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t len = Utf8Sequence(text, i, cp);
        if (len == 0) {
            AppendHex(out, static_cast<uint8_t>(text[i]));
            ++i;
            continue;
        }
        // C1 controls are tested on the code point, because bytes 0x80 to 0x9F also occur inside
        // ordinary characters: C2 9B is U+009B and is escaped, while C3 9B is U+00DB and passes.
        const bool control = (cp < 0x20 && cp != '\r' && cp != '\n' && cp != '\t') || (cp >= 0x7F && cp <= 0x9F);
        if (control) {
            AppendHex(out, cp);
        } else {
            out.append(text.substr(i, len));
        }
        i += len;
    }
    return out;
}

size_t Utf8Length(std::string_view text) {
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += CharLength(text, i)) ++n;
    return n;
}

std::string_view Utf8First(std::string_view text, size_t count) {
    size_t i = 0;
    for (size_t n = 0; n < count && i < text.size(); ++n) i += CharLength(text, i);
    return text.substr(0, i);
}

std::string_view Utf8Last(std::string_view text, size_t count) {
    const size_t total = Utf8Length(text);
    if (total <= count) return text;
    size_t i = 0;
    // The early return keeps this subtraction from wrapping. With 30 characters and a count of 25,
    // the first 5 are skipped.
    for (size_t n = 0; n < total - count; ++n) i += CharLength(text, i);
    return text.substr(i);
}
