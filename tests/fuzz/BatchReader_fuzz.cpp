// Block batches from a peer's bytes: the batch reader never reads past its
// input or crashes, takes a buffer only when it is made of whole pairs, and
// what it takes is the body byte for byte. The input is tried as a whole
// buffer and, sealed, as the body of one (so the entries are reached).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "facade/BatchBody.h"
#include "facade/MemoryChains.h"

namespace {

// The body the pairs read give back when written again.
TBytes BodyOf(const TMemoryChains& batch) {
    ByteWriter w;
    for (const TChainPair& pair : batch.arrayChainPair()) {
        w.Put(pair.Len());
        w.PutBytes(pair.ToBytes());
    }
    return w.Take();
}

void Read(TByteView buffer, bool inForce) {
    TMemoryChains batch(TLinkChain{});
    batch.ParseBufer2(buffer, inForce);
    const auto& pairs = batch.arrayChainPair();
    if (batch.CountMainBlocks() != static_cast<int32_t>(pairs.size())) std::abort();
    if (!pairs.empty()) {
        const TBuferHeader& header = batch.BuferHeader();
        const TBytes body = BodyOf(batch);
        if (header.BuferSize < 0 || body.size() != static_cast<size_t>(header.BuferSize) ||
            header.Len() + body.size() > buffer.size() ||
            body != TBytes(buffer.begin() + header.Len(), buffer.begin() + header.Len() + body.size()))
            std::abort();
    }
    // Nothing is written without a complete link.
    std::string error;
    if (batch.SetNewBlocks(error) || error != "FLinkChain.IsOk = False") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TByteView in(data, size);
    Read(in, true);
    Read(in, false);
    const TBytes sealed = SealBatch(0, 0, 0, in);
    Read(sealed, false);
    return 0;
}
