/*
 * Finds a packet type's catalogue entry and converts the block payload: an 8-byte count, then the
 * batch, whose length is not stored but follows from the payload's size.
 */
#include "consensus/PacketCatalogue.h"

const TPacketKind* FindPacketKind(uint16_t AType) {
    // The result points into the constant table, so callers must not free it.
    for (const TPacketKind& kind : PacketCatalogue)
        if (kind.Type == AType) return &kind;
    return nullptr;
}

TBytes PayloadCodec<TBlockPayload>::ToBytes(const TBlockPayload& AValue) {
    ByteWriter w(8 + AValue.Blocks.size());
    w.Put(AValue.Count);
    w.PutBytes(AValue.Blocks);
    return w.Take();
}

TBlockPayload PayloadCodec<TBlockPayload>::FromBytes(TByteView AData) {
    TBlockPayload out;
    if (AData.size() < 8) return out;
    out.Count = PayloadCodec<uint64_t>::FromBytes(AData);
    out.Blocks.assign(AData.begin() + 8, AData.end());
    return out;
}
