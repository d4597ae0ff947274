// Base58 and "0x" hexadecimal texts from outside: decoding never crashes, and
// every text that decodes is given back by encoding its bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AppCore/CryptoCore/Base58.h"
#include "AppCore/Types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TBytes decoded = BytesDecodeBase58(text);
    if (!decoded.empty() && BytesEncodeBase58(decoded) != text) std::abort();
    if (BytesDecodeBase58(BytesEncodeBase58(TByteView(data, size))) != TBytes(data, data + size)) std::abort();
    (void)Hex0xToBytes(text);
    (void)THash::FromString(text);
    (void)TSymbol::FromString(text).ToString();
    return 0;
}
