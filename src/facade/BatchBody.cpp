#include "facade/BatchBody.h"

#include "AppCore/CryptoCore/Sha256.h"
#include "facade/BuferHeader.h"

THash32 BatchHash(const TUnixTime& AStamp, TByteView ABody) {
    Sha256Stream sha;
    sha.Update(AStamp.ToBytes());
    sha.Update(ABody);
    const TDigest digest = sha.Final();
    THash32 h;
    h.Size = static_cast<uint8_t>(digest.size());
    h.Data.assign(digest.begin(), digest.end());
    return h;
}

bool AppendEntry(ByteWriter& ABody, const TChainPair& APair) {
    const uint16_t len = APair.Len();
    if (len == 0 || ABody.Size() + LenFieldSize + len > MaxBatchBody) return false;
    ABody.Put(len);
    // The images are made in one buffer of this thread, reused pair after pair.
    thread_local TBytes scratch;
    APair.AppendTo(ABody, scratch);
    return true;
}

TBytes SealBatch(uint64_t ACountBlocksMain, uint64_t ABegin, uint64_t AEnd, TByteView ABody) {
    TBuferHeader header;
    header.Clear();
    header.TimeStamp = TUnixTime::Now();
    header.CountBlocksMain = ACountBlocksMain;
    header.IDIntervalBegin = ABegin;
    header.IDIntervalEnd = AEnd;
    header.BuferSize = static_cast<int32_t>(ABody.size());
    // TimeStamp must be set before this, as the hash covers it; changing the stamp afterwards
    // would make the import reject the batch.
    header.BuferHash = BatchHash(header.TimeStamp, ABody);
    const TBytes head = header.ToBytes();
    if (head.empty()) return {};
    ByteWriter w(head.size() + ABody.size());
    w.PutBytes(head);
    w.PutBytes(ABody);
    return w.Take();
}
