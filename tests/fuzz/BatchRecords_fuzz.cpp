// Block-batch headers, chain pairs and the consensus records in them, from a
// peer's bytes: no reader passes its input or crashes, and what reads as a
// record is given back byte for byte by writing it.
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "consensus/ConsensusValues.h"
#include "consensus/NodeRecords.h"
#include "facade/BuferHeader.h"
#include "facade/BytesToBaseBlock.h"
#include "facade/ChainPair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TByteView in(data, size);

    const TBuferHeader header = TBuferHeader::FromBytes(in);
    if (!header.IsEmpty()) {
        // Size is written anew, and a hash size above 32 reads as no hash.
        const TBytes back = header.ToBytes();
        const size_t same = in[TBuferHeader::FixedSize] <= 32 ? back.size() : TBuferHeader::FixedSize;
        if (back.size() > size || !std::equal(back.begin() + 2, back.begin() + same, in.begin() + 2)) std::abort();
    }
    (void)header.ToString();

    const TChainPair pair = TChainPair::FromBytes(in);
    if (pair.MainBlock() && pair.ChainBlock()) {
        const TBytes back = pair.ToBytes();
        if (back.size() > size || !std::equal(back.begin(), back.end(), in.begin())) std::abort();
    }

    if (const auto block = BytesToBaseBlock(in); block && block->GetData() != TBytes(in.begin(), in.end()))
        std::abort();

    const THash32 hash = THash32::FromBytes(in);
    if (!hash.IsEmpty() && hash.ToBytes() != TBytes(in.begin(), in.end())) std::abort();
    const TDataInsteadHash statement = TDataInsteadHash::FromBytes(in);
    if (!statement.IsEmpty() && statement.ToBytes() != TBytes(in.begin(), in.begin() + TDataInsteadHash::ByteSize))
        std::abort();
    (void)statement.ToString();
    (void)TUnixTime::FromBytes(in).ToString();
    return 0;
}
