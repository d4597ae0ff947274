// Block images from outside (peers, files): a header or a block loads only
// from input of the right length, never reads past it, and a block that
// loads gives back exactly the input bytes; the header texts never fail.
#include <cstdint>
#include <cstdlib>

#include "chain/ChainTypes.h"
#include "chain/KindBlock.h"
#include "chain/TrxRecord.h"

namespace {

struct TFuzzTrx : TTrxRecord<TFuzzTrx, 104> {
    int64_t A = 0;
    uint64_t B = 0, C = 0, D = 0, E = 0;
    TSignedHash OwnerSign;
    template <class S>
    void Fields(S& s) {
        s(A, B, C, D, E, OwnerSign);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TByteView in(data, size);
    const auto h = THeader::FromBytes(in);
    if (h.has_value() != (size >= THeader::Size)) std::abort();
    if (h) {
        if (h->ToBytes() != TBytes(data, data + THeader::Size)) std::abort();
        (void)h->LogText();
        (void)h->ToString();
        (void)BlockSizeByType(h->TypeBlock, h->VersionData);
        (void)TypesChainToStr(h->TypeBlock);
    }
    TKindBlock<TFuzzTrx, TTypesChain::Transfers> block;
    const bool loaded = block.SetData(in);
    if (loaded != (size == 226)) std::abort();
    if (loaded && block.GetData() != TBytes(data, data + size)) std::abort();
    return 0;
}
