// Bytes from a peer's stream: the frame cutter gives the same frames however
// the stream is split into chunks, never more bytes than came in, and the
// packet reader takes any frame without failing; a packet it reads is written
// back as the frame's own leading bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/FrameCutter.h"
#include "net/Packet.h"

namespace {

// The frames of the whole stream cut in one pass, by the plain rule: a
// length, then that many bytes; lengths below 1 are skipped.
std::vector<TBytes> Reference(TByteView s) {
    std::vector<TBytes> out;
    size_t pos = 0;
    while (s.size() - pos >= 4) {
        ByteReader r(s.subspan(pos, 4));
        const int32_t n = r.Read<int32_t>();
        pos += 4;
        if (n < 1) continue;
        if (s.size() - pos < static_cast<size_t>(n)) break;
        out.emplace_back(s.begin() + pos, s.begin() + pos + n);
        pos += static_cast<size_t>(n);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // First byte: how many split sizes follow (0 to 7); then the stream.
    const size_t splits = data[0] % 8;
    if (size < 1 + splits) return 0;
    const TByteView stream(data + 1 + splits, size - 1 - splits);
    TFrameCutter cutter;
    std::vector<TBytes> frames;
    size_t pos = 0;
    for (size_t i = 0; i <= splits; ++i) {
        const size_t want = i < splits ? data[1 + i] : stream.size() - pos;
        const size_t take = want < stream.size() - pos ? want : stream.size() - pos;
        cutter.Feed(stream.subspan(pos, take), [&](TBytes f) {
            frames.push_back(std::move(f));
            return true;
        });
        pos += take;
    }
    if (frames != Reference(stream)) std::abort();
    if (cutter.BufferedBytes() > stream.size()) std::abort();
    for (const TBytes& f : frames) {
        const TPacket p = TPacket::FromBytes(f);
        if (p.PacketSize != p.PacketBody.size()) std::abort();
        const bool marker = p.PacketType == 255 && p.PacketSize == 8;
        if (!marker) {
            const TBytes back = p.ToBytes();
            if (back.size() > f.size() || !std::equal(back.begin(), back.end(), f.begin())) std::abort();
        }
    }
    return 0;
}
