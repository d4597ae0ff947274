// Address texts from connections and peers: the parser never fails, and the
// text of what it gives parses back to the same address.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "consensus/NetAddr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TNetAddr a = TNetAddr::FromString(text);
    if (TNetAddr::FromString(a.ToString()) != a) std::abort();
    if (TNetAddr::TIPv4::FromString(a.IPv4.ToIPv4()) != a.IPv4) std::abort();
    if (TNetAddr::FromBytes(a.ToBytes()) != a) std::abort();
    return 0;
}
