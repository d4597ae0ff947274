// The blocks whose signatures this run of the node has already tested: the
// import of a received batch tests every new block before writing it, so the
// check of the chains that follows a download need not test the same blocks
// again.
//
// A record names a block by its chain and number and holds a 64-bit digest of
// everything the signature test of the block depends on: the block's image,
// the witness's key and, for a block signed over its predecessor's hash,
// that hash. The check takes a record only when the block it reads now gives
// the same digest; a block damaged on disk since, a key that changed, a
// chain rewritten by other means all give another digest (or no record), and
// the block is tested in full. Records are kept only for blocks that the
// import wrote and flushed, and each is taken once.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>

#include "AppCore/Types.h"
#include "chain/BaseBlock.h"

// The digest of a signature test of ABlock under AKey; APreviousHash is the
// hash it was signed over, null for a block whose test does not use one.
uint64_t SignatureTestDigest(const TBaseBlock& ABlock, const TPublicKey& AKey, const THash* APreviousHash);
// The same of the block whose image is AImage.
uint64_t SignatureTestDigest(TByteView AImage, const TPublicKey& AKey, const THash* APreviousHash);

class TVerifiedBlocks {
public:
    // Block ANumber of AKind passed its signature test with ADigest and is
    // on the disk.
    void Add(TTypesChain AKind, uint64_t ANumber, uint64_t ADigest);
    // True when block ANumber of AKind was recorded with ADigest. Every
    // record of AKind up to ANumber is forgotten either way: the check walks
    // each chain upwards.
    bool Take(TTypesChain AKind, uint64_t ANumber, uint64_t ADigest);
    // Records held (for tests).
    size_t Size() const;

private:
    // A gap of at most this many numbers between two records of a chain is
    // kept as empty records; a wider one starts the chain's records anew.
    static constexpr uint64_t kMaxGap = 4096;
    static constexpr uint64_t kNone = 0;  // an empty record; no digest is 0

    // The records of one chain: Digests[k] is that of block First + k.
    struct TRun {
        uint64_t First = 0;
        std::deque<uint64_t> Digests;
    };
    mutable std::mutex FMutex;  // a leaf
    // By chain kind; kinds past the last chain kind keep no records.
    std::array<TRun, 13> FRuns;
};
