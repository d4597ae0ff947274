/*
 * Turns bytes and 64-bit integers into texts of binary digits and back, working on unsigned values
 * so that shifts bring in no sign bit.
 */
#include "AppCore/CryptoCore/BinConverter.h"

std::string ByteToBinStr(uint8_t Value) {
    std::string out(8, '0');
    for (int i = 0; i < 8; ++i)
        if (Value & (0x80u >> i)) out[static_cast<size_t>(i)] = '1';
    return out;
}

// A shorter text leaves the low bits zero: "11" gives 192.
uint8_t inStringToByte(std::string_view Text) {
    unsigned v = 0;
    for (size_t i = 0; i < 8 && i < Text.size(); ++i)
        v += static_cast<unsigned>(static_cast<unsigned char>(Text[i]) - '0') << (7 - i);
    return static_cast<uint8_t>(v);
}

// A negative value shows its two's complement pattern: -1 gives 64 ones.
std::string IntToBin(int64_t Value) {
    uint64_t v = static_cast<uint64_t>(Value);
    if (v == 0) return "0";
    std::string out;
    for (; v != 0; v >>= 1) out.push_back((v & 1) ? '1' : '0');
    return std::string(out.rbegin(), out.rend());
}

int64_t BinToInt(std::string_view Text) {
    if (!Text.empty() && (Text.back() == 'b' || Text.back() == 'B')) Text.remove_suffix(1);
    uint64_t v = 0;
    for (char c : Text) {
        if (c != '0' && c != '1') return 0;
        v = (v << 1) | static_cast<uint64_t>(c - '0');
    }
    return static_cast<int64_t>(v);
}
