/*
 * Converts bytes to base-58 text and back by treating them as one large number and changing its
 * base digit by digit. Leading zero bytes carry no numeric value, so they are counted apart and
 * become leading zero digits, one for one. Decoding first turns the UTF-8 input into UTF-16 units
 * and looks each up in the alphabet's reverse table. The free functions share one coder and turn
 * exceptions into a log line and an empty result, so callers cannot tell a failure from empty
 * input by the result alone.
 */
#include "AppCore/CryptoCore/Base58.h"

#include <cmath>
#include <exception>
#include <stdexcept>

#include "AppCore/Logs.h"

namespace {

// One code point of UTF-8 `s` at `i` (advanced past it); U+FFFD for a byte
// that starts no valid sequence (then one byte is consumed).
uint32_t NextCodePoint(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = b(i);
    size_t n = 0;
    // The smallest code point allowed for the sequence length; it exposes overlong forms such as
    // C0 80, which would decode to 0 although two bytes require at least 0x80.
    uint32_t cp = 0, min = 0;
    if (c < 0x80) {
        ++i;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        n = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 3, cp = c & 0x07, min = 0x10000;
    } else {
        ++i;
        return 0xFFFD;
    }
    // i + n is the index of the last byte needed, so it must lie inside the text before the loop
    // reads it.
    if (i + n >= s.size()) {  // the sequence runs past the end
        ++i;
        return 0xFFFD;
    }
    for (size_t k = 1; k <= n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is examined
            // again as a possible start.
            ++i;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return 0xFFFD;
    }
    i += n + 1;
    return cp;
}

// The UTF-8 form of one UTF-16 code unit (a lone surrogate as U+FFFD), for
// log lines.
std::string UnitText(char16_t u) {
    // A surrogate on its own has no valid UTF-8 form. Any other 16-bit unit fits in at most three
    // bytes, so no four-byte case is needed.
    uint32_t cp = u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u;
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

}  // namespace

TEncodingAlphabet::TEncodingAlphabet(int32_t ALength, std::string_view AValue) : FLength(ALength), FValue(AValue) {
    if (AValue.empty() || static_cast<int64_t>(AValue.size()) != ALength) {
        const std::string why = "the alphabet of " + std::to_string(AValue.size()) + " characters is not " +
                                std::to_string(ALength) + " characters long";
        DoError("TEncodingAlphabet.Create: ", why);
        throw std::invalid_argument(why);
    }
    for (size_t i = 0; i < AValue.size(); ++i) {
        const auto c = static_cast<unsigned char>(AValue[i]);
        if (c >= FReverseLookupTable.size()) {
            DoError("TEncodingAlphabet.Map: ", "character " + std::to_string(c) + " is outside the table");
            // The character is logged and skipped, so it can appear in encoded text but has no
            // entry for decoding.
            continue;
        }
        // Positions are stored plus one, because Decode reads 0 as "not in the alphabet". If a
        // character occurs twice, the later position wins.
        FReverseLookupTable[c] = static_cast<uint8_t>(i + 1);
    }
}

void TEncodingAlphabet::DoError(std::string_view NameProc, std::string_view Msg) const {
    CryptoCoreLog.DoError(NameProc, "procedureError " + std::string(Msg));
}

std::u16string StringToCharArray(std::string_view Text) {
    std::u16string units;
    // The byte count is an upper bound: a sequence of one to three bytes gives one unit and one of
    // four bytes gives two.
    units.reserve(Text.size());
    for (size_t i = 0; i < Text.size();) {
        const uint32_t cp = NextCodePoint(Text, i);
        if (cp < 0x10000) {
            units.push_back(static_cast<char16_t>(cp));
        } else {
            // Splits the code point into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
            // gives D83D and DE00.
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

std::string TBase58::Encode(TByteView Bytes) const {
    const size_t n = Bytes.size();
    if (n == 0) return {};
    size_t zeros = 0;
    while (zeros < n && Bytes[zeros] == 0) ++zeros;
    const char zero = Falphabet.Digit(0);
    if (zeros == n) return std::string(zeros, zero);

    // One byte needs about 1.366 base-58 digits, so 138/100 plus one is always enough; three bytes
    // get five places.
    std::vector<uint8_t> digits(n * 138 / 100 + 1, 0);
    size_t used = 0;
    for (size_t i = zeros; i < n; ++i) {
        uint32_t carry = Bytes[i];
        size_t visited = 0;
        // The digits in use must all be multiplied by 256 even when the carry is zero. For the
        // bytes 01 00 the second pass starts with carry 0 and turns digit 1 into 24 with carry 4,
        // giving the digits 4 and 24, as 4 * 58 + 24 = 256.
        for (size_t j = digits.size(); j-- > 0 && (carry != 0 || visited < used); ++visited) {
            carry += static_cast<uint32_t>(digits[j]) * 256u;
            digits[j] = static_cast<uint8_t>(carry % 58);
            carry /= 58;
        }
        used = visited;
    }
    size_t first = 0;
    while (first < digits.size() && digits[first] == 0) ++first;
    std::string out(zeros, zero);
    out.reserve(zeros + digits.size() - first);
    for (size_t j = first; j < digits.size(); ++j) out.push_back(Falphabet.Digit(digits[j]));
    return out;
}

TBytes TBase58::Decode(std::string_view Text) const {
    const std::u16string chars = StringToCharArray(Text);
    const size_t n = chars.size();
    if (n == 0) return {};
    const char16_t zero = static_cast<char16_t>(Falphabet.Digit(0));
    size_t ones = 0;
    while (ones < n && chars[ones] == zero) ++ones;
    if (ones == n) return TBytes(ones, 0);

    // Size of the buffer: n * 733 / 1000 + 1, computed in floating point and
    // rounded to the nearest whole number, halves to even.
    const size_t size = static_cast<size_t>(std::nearbyint(static_cast<double>(n) * 733.0 / 1000.0)) + 1;
    std::vector<uint8_t> buf(size, 0);
    for (size_t i = ones; i < n; ++i) {
        const uint8_t entry = Falphabet.Position(chars[i]);
        if (entry == 0) {
            Falphabet.DoError("TEncodingAlphabet.InvalidCharacter: ",
                              "Invalid character value in input \"" + EscapeForLog(UnitText(chars[i])) + "\"");
            // One unknown character rejects the whole text; no partly decoded bytes are returned.
            return {};
        }
        uint32_t carry = entry - 1u;
        for (size_t j = buf.size(); j-- > 0;) {
            // Multiplies the number so far by 58 and adds the new digit. Digits 4 and 24 give
            // first 4, then 4 * 58 + 24 = 256, stored as the bytes 01 00.
            carry += static_cast<uint32_t>(buf[j]) * 58u;
            buf[j] = static_cast<uint8_t>(carry & 0xFF);
            carry >>= 8;
        }
    }
    size_t first = 0;
    while (first + 1 < buf.size() && buf[first] == 0) ++first;
    // The zero bytes counted at the start go in front of the number, whose own leading zeros are
    // only unused buffer space.
    TBytes out(ones, 0);
    out.insert(out.end(), buf.begin() + static_cast<std::ptrdiff_t>(first), buf.end());
    return out;
}

namespace {

// One coder for every call: it holds nothing but its alphabet.
const TBase58& Coder() {
    // Built on the first call, inside the callers' try blocks, so an exception from the alphabet's
    // constructor is logged there and the next call tries again.
    static const TBase58 coder;
    return coder;
}

}  // namespace

std::string BytesEncodeBase58(TByteView Bytes) {
    try {
        return Coder().Encode(Bytes);
    } catch (const std::exception& e) {
        CryptoCoreLog.DoError("BytesEncodeBase58: ", std::string("procedureError ") + e.what());
        return {};
    }
}

TBytes BytesDecodeBase58(std::string_view Text) {
    try {
        return Coder().Decode(Text);
    } catch (const std::exception& e) {
        CryptoCoreLog.DoError("BytesDecodeBase58: ", std::string("procedureError ") + e.what());
        return {};
    }
}
