// Consensus frames from peers: the reader never reads past its input, raises
// only its own error, and a frame it reads is written back to bytes that read
// as the same frame.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "consensus/NetPacket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TNetPacket p;
    try {
        p = TNetPacket::FromBytes(TByteView(data, size));
    } catch (const std::runtime_error& e) {
        if (std::string_view(e.what()).rfind("TBytes to TNetPacket ERROR: ", 0) != 0) std::abort();
        return 0;
    }
    if (size < static_cast<size_t>(TNetPacket::MinLen)) {
        if (!p.IsEmpty()) std::abort();
        return 0;
    }
    const TBytes once = p.ToBytes();
    TNetPacket again = TNetPacket::FromBytes(once);
    if (!(again == p) || again.IDIter != p.IDIter || again.ToBytes() != once) std::abort();
    // Checking a signature with no key never raises.
    (void)p.CheckSignPacket(TPubKey2{});
    (void)p.ToString();
    return 0;
}
