#include "AppCore/CryptoCore/Base58.h"

#include <array>
#include <cmath>
#include <exception>

#include "AppCore/Logs.h"

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Entry = 1-based position of the character in the alphabet, 0 when absent.
constexpr std::array<uint8_t, 127> MakeReverseTable() {
    std::array<uint8_t, 127> t{};
    for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i + 1);
    return t;
}
constexpr std::array<uint8_t, 127> kReverse = MakeReverseTable();

std::string Encode(TByteView Bytes) {
    const size_t n = Bytes.size();
    if (n == 0) return {};
    size_t zeros = 0;
    while (zeros < n && Bytes[zeros] == 0) ++zeros;
    if (zeros == n) return std::string(zeros, '1');

    std::vector<uint8_t> digits(n * 138 / 100 + 1, 0);
    size_t used = 0;
    for (size_t i = zeros; i < n; ++i) {
        uint32_t carry = Bytes[i];
        size_t visited = 0;
        for (size_t j = digits.size(); j-- > 0 && (carry != 0 || visited < used); ++visited) {
            carry += static_cast<uint32_t>(digits[j]) * 256u;
            digits[j] = static_cast<uint8_t>(carry % 58);
            carry /= 58;
        }
        used = visited;
    }
    size_t first = 0;
    while (first < digits.size() && digits[first] == 0) ++first;
    std::string out(zeros, '1');
    out.reserve(zeros + digits.size() - first);
    for (size_t j = first; j < digits.size(); ++j) out.push_back(kAlphabet[digits[j]]);
    return out;
}

TBytes Decode(std::string_view Text) {
    const size_t n = Text.size();
    if (n == 0) return {};
    size_t ones = 0;
    while (ones < n && Text[ones] == '1') ++ones;
    if (ones == n) return TBytes(ones, 0);

    // Size of the buffer as the original coder computes it (rounded, halves to even).
    const size_t size = static_cast<size_t>(std::nearbyint(static_cast<double>(n) * 733.0 / 1000.0)) + 1;
    std::vector<uint8_t> buf(size, 0);
    for (size_t i = ones; i < n; ++i) {
        const auto c = static_cast<unsigned char>(Text[i]);
        const uint8_t entry = c < kReverse.size() ? kReverse[c] : 0;
        if (entry == 0) {
            CryptoCoreLog.DoError("TEncodingAlphabet.InvalidCharacter: ",
                                  std::string("procedureError Invalid character value in input \"") +
                                      EscapeForLog(std::string_view(&Text[i], 1)) + "\"");
            return {};
        }
        uint32_t carry = entry - 1u;
        for (size_t j = buf.size(); j-- > 0;) {
            carry += static_cast<uint32_t>(buf[j]) * 58u;
            buf[j] = static_cast<uint8_t>(carry & 0xFF);
            carry >>= 8;
        }
    }
    size_t first = 0;
    while (first + 1 < buf.size() && buf[first] == 0) ++first;
    TBytes out(ones, 0);
    out.insert(out.end(), buf.begin() + static_cast<std::ptrdiff_t>(first), buf.end());
    return out;
}

}  // namespace

std::string BytesEncodeBase58(TByteView Bytes) {
    try {
        return Encode(Bytes);
    } catch (const std::exception& e) {
        CryptoCoreLog.DoError("BytesEncodeBase58: ", std::string("procedureError ") + e.what());
        return {};
    }
}

TBytes BytesDecodeBase58(std::string_view Text) {
    try {
        return Decode(Text);
    } catch (const std::exception& e) {
        CryptoCoreLog.DoError("BytesDecodeBase58: ", std::string("procedureError ") + e.what());
        return {};
    }
}
