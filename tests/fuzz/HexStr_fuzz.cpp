// Hex texts: decoding never reads past the text or sizes its result beyond
// half of it, and bytes that are not all zero survive their own text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "consensus/ValueHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (HexStrToBytes(text).size() > size / 2 + 1) std::abort();
    const TByteView bytes(data, size);
    const TBytes back = HexStrToBytes(BytesToHexStr(bytes));
    const bool allZero = std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
    if (!allZero && back != TBytes(bytes.begin(), bytes.end())) std::abort();
    return 0;
}
