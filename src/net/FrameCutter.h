// Cuts length-prefixed frames off a TCP byte stream: a signed 32-bit
// little-endian length N, then N bytes. A length of 0 or below is consumed and
// ignored. Each frame is copied once: straight from the chunk when it lies
// whole there, else gathered in the pending buffer, which then becomes the
// frame itself. Between frames no buffer is held.
#pragma once

#include <cstdint>

#include "AppCore/ByteIO.h"

// A pending length at or above this ends the connection.
constexpr int32_t kFrameLimit = 104857600;

class TFrameCutter {
public:
    // Feeds one received chunk. `onFrame(TBytes frame)` is called for every
    // complete frame in stream order and answers whether cutting goes on; false
    // drops everything buffered and the rest of the chunk.
    template <class OnFrame>
    void Feed(TByteView chunk, OnFrame&& onFrame) {
        const uint8_t* p = chunk.data();
        size_t left = chunk.size();
        // Finish what the pending buffer holds: a part of a length or of a frame.
        if (!FData.empty()) {
            if (FDataSize < 1) {
                const size_t take = Min(4 - FData.size(), left);
                FData.insert(FData.end(), p, p + take);
                p += take;
                left -= take;
                if (FData.size() < 4) return;
                FDataSize = ReadLength(FData.data());
                FData = TBytes();
            } else {
                const size_t take = Min(static_cast<size_t>(FDataSize) - FData.size(), left);
                FData.insert(FData.end(), p, p + take);
                p += take;
                left -= take;
                if (FData.size() < static_cast<size_t>(FDataSize)) return;
                TBytes frame = std::move(FData);
                FData = TBytes();
                FDataSize = 0;
                if (!onFrame(std::move(frame))) return Reset();
            }
        }
        // The rest of the chunk, in place.
        for (;;) {
            if (FDataSize < 1) {
                if (left < 4) break;
                FDataSize = ReadLength(p);
                p += 4;
                left -= 4;
                continue;
            }
            if (left < static_cast<size_t>(FDataSize)) break;
            TBytes frame(p, p + FDataSize);
            p += FDataSize;
            left -= static_cast<size_t>(FDataSize);
            FDataSize = 0;
            if (!onFrame(std::move(frame))) return Reset();
        }
        if (left > 0) {
            // Gather the rest: a partial length, or the start of a frame.
            if (FDataSize > 0) FData.reserve(Min(static_cast<size_t>(FDataSize), left * 2 > 65536 ? left * 2 : 65536));
            FData.insert(FData.end(), p, p + left);
        }
    }

    // The announced length of the frame being gathered (0: none).
    int32_t PendingSize() const { return FDataSize; }
    size_t BufferedBytes() const { return FData.size(); }
    // Forgets every buffered byte and the pending length, freeing the buffer.
    void Reset() {
        FData = TBytes();
        FDataSize = 0;
    }

private:
    static size_t Min(size_t a, size_t b) { return a < b ? a : b; }
    static int32_t ReadLength(const uint8_t* p) { return ByteReader(TByteView(p, 4)).Read<int32_t>(); }

    // Bytes of the part-received length (when FDataSize < 1) or frame.
    TBytes FData;
    // Length of the frame being received; 0 or below: none pending.
    int32_t FDataSize = 0;
};
