// Hexadecimal text of HugeWord values, for readable test tables.
#pragma once

#include <string>
#include <string_view>

#include "AppCore/CryptoCore/HugeWord.h"

// Shifts the value left by four bits and adds the next digit; "1_00000000" gives 2^32. The text
// must hold only hex digits and underscores.
inline HugeWord Hex(std::string_view s) {
    HugeWord x, d;
    for (char c : s) {
        if (c == '_') continue;
        HugeWordShl(x, 4);
        HugeWordAssignWord32(d, c <= '9' ? uint32_t(c - '0') : uint32_t((c | 0x20) - 'a' + 10));
        HugeWordAdd(x, d);
    }
    return x;
}

// Writes eight digits per limb from the top down, then strips leading zeros; a value without limbs
// gives "0".
inline std::string ToHex(const HugeWord& x) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int32_t i = x.Used - 1; i >= 0; --i)
        for (int k = 7; k >= 0; --k) s.push_back(digits[(x.Data[i] >> (4 * k)) & 15]);
    const size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "0" : s.substr(nz);
}
