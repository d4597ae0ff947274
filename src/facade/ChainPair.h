// One entry of a block batch: a main block with the sub-chain block it records
// (none for the main genesis block). Byte form of a pair:
//   SizeMain (2) | main image | SizeChain (2, 0 without a sub-chain block) |
//   sub-chain image
// Copying a pair copies its two block references, never the blocks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "AppCore/ByteIO.h"
#include "chain/BaseBlock.h"
#include "facade/LinkChain.h"

// Every length field of a batch is two bytes.
inline constexpr size_t LenFieldSize = 2;
// The little-endian UInt16 at APos; 0 when fewer than two bytes remain.
uint16_t ReadWordAt(TByteView AData, uint64_t APos);
TBytes WordToBytes(uint16_t AValue);
// A UInt16 as decimal text, as the batch logs show length fields.
std::string WordToStr(uint16_t AValue);

class TBaseChain;

// Where a pair takes stored blocks from: by default each block read from its
// chain on its own. Get gives block ANumber of AChain, null as
// TBaseChain::GetBlock does.
class TStoredBlocks {
public:
    virtual ~TStoredBlocks() = default;
    virtual TBlockRef Get(TBaseChain& AChain, uint64_t ANumber);
};

struct TChainPair {
    TLinkChain FLinkChain;
    uint64_t FBlockIDMainChain = 0;  // number of the main block
    TBlockRef FMainBlock;
    uint8_t FTypeChain = 0;  // TTypesChain of the sub-chain block, 0 without one
    uint64_t FBlockIDChain = 0;
    TBlockRef FChainBlock;  // null when the main block records no sub-chain block

    // Link, references and numbers cleared; the blocks are not touched.
    void Clear() { *this = TChainPair{}; }

    // Rebuilds stored pair ANumber: the main block and, from its record, the
    // sub-chain block. A pair past the main chain's end keeps its number and no
    // blocks; an incomplete link leaves the pair empty. Throws
    // std::runtime_error "TChainPair.SetID ERROR: " + the inner message.
    void SetID(const TLinkChain& ALinkChain, uint64_t ANumber);
    // The same with the blocks taken from ABlocks.
    void SetID(const TLinkChain& ALinkChain, uint64_t ANumber, TStoredBlocks& ABlocks);
    // Sets FTypeChain and FBlockIDChain and gives block ANumber of the chain
    // of AKind (any kind with a chain but Main). Throws std::runtime_error
    // "TChainPair.GetChainBlock TypeChain: <kind> IDBlock: <n> ERROR: " + the
    // inner message for any other kind and any failure.
    TBlockRef GetChainBlock(uint8_t AKind, uint64_t ANumber);
    TBlockRef GetChainBlock(uint8_t AKind, uint64_t ANumber, TStoredBlocks& ABlocks);

    const TBlockRef& MainBlock() const { return FMainBlock; }
    void SetMainBlock(TBlockRef ABlock) { FMainBlock = std::move(ABlock); }
    const TBlockRef& ChainBlock() const { return FChainBlock; }
    void SetChainBlock(TBlockRef ABlock) { FChainBlock = std::move(ABlock); }

    // The block of another chain that main block AMain records: its kind
    // (0: none) and number, read from the record of a version-0 or -1 main
    // block; kind 0 for any other block.
    static void NamedBlock(const TBaseBlock& AMain, uint8_t& AKind, uint64_t& ANumber);

    // The blocks' headers; all zero without the block.
    THeader GetMainHeader() const;
    THeader GetChainHeader() const;

    // 0 without a main block; else SizeMain + 4 + SizeChain.
    uint16_t Len() const;

    // The pair's byte form; empty without a main block. Throws
    // std::runtime_error "TChainPair.Implicit:TBytes ERROR: " + the message.
    TBytes ToBytes() const;
    // Appends the byte form to AOut, the images made in AScratch; nothing
    // without a main block. Throws as ToBytes does.
    void AppendTo(ByteWriter& AOut, TBytes& AScratch) const;
    // The pair in AData (exactly one pair's bytes). The empty pair for 2 bytes
    // or fewer, for no byte after the main image, and for images that run
    // past AData. An image that names no block class, or is not its class's
    // exact size, gives no block and leaves its number and kind 0. Throws
    // std::runtime_error "TChainPair.Implicit:TChainPair ERROR: " + the message.
    static TChainPair FromBytes(TByteView AData);
};
