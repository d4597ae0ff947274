// Runs the wallet file cipher once for the oracle script:
//   tool_file_cipher enc|dec PASSWORD_HEX DATA_HEX
// and prints the result as lower-case hex on one line.
#include <cstdio>
#include <string>

#include "AppCore/CryptoCore/FileCipher.h"

namespace {

// Each pair of digits becomes one byte, high digit first: "4a" gives 4 * 16 + 10 = 74. An odd
// length fails before out is touched, while a bad digit fails with the bytes decoded so far still
// in out. An empty string succeeds and gives no bytes.
bool FromHex(const std::string& hex, std::string& out) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2) return false;
    out.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string password, data;
    // The count is tested first, so argv[2] and argv[3] are read only when they exist.
    if (argc != 4 || !FromHex(argv[2], password) || !FromHex(argv[3], data)) {
        std::fprintf(stderr, "usage: %s enc|dec PASSWORD_HEX DATA_HEX\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const TByteView view(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    TBytes out;
    if (mode == "enc") {
        out = EncryptData(view, password);
    } else if (mode == "dec") {
        out = DecryptData(view, password);
    } else {
        return 2;
    }
    // An empty result still prints its newline, so the caller gets one line per successful run.
    for (uint8_t b : out) std::printf("%02x", b);
    std::printf("\n");
    return 0;
}
