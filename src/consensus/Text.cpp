/*
 * Builds TText records from text or from received bytes and hands them back as text. Malformed
 * UTF-8 stays in the record; it is Text that refuses it, by running Data through IsValidUtf8
 * before copying the bytes.
 */
#include "consensus/Text.h"

TText TText::FromText(std::string_view AText) {
    TText t;
    t.Data.assign(AText.begin(), AText.end());
    t.DataSize = static_cast<uint16_t>(t.Data.size());
    return t;
}

std::string TText::Text() const {
    if (!IsValidUtf8(Data)) return {};
    return std::string(Data.begin(), Data.end());
}

TText TText::FromBytes(TByteView AData) {
    TText t;
    if (AData.size() < 2) return t;
    ByteReader r(AData);
    r.Get(t);
    if (!r.Done()) return {};
    return t;
}

bool IsValidUtf8(TByteView AData) {
    size_t i = 0;
    const size_t n = AData.size();
    while (i < n) {
        const uint8_t c = AData[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t more;
        uint32_t cp, min;
        if ((c & 0xE0) == 0xC0) {
            more = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, cp = c & 0x07, min = 0x10000;
        } else {
            return false;
        }
        // i is below n here, so the subtraction cannot wrap, and the test keeps AData[i + k]
        // inside the input.
        if (more > n - i - 1) return false;
        for (size_t k = 1; k <= more; ++k) {
            const uint8_t x = AData[i + k];
            if ((x & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (x & 0x3F);
        }
        // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, and are refused as
        // overlong.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}
