// The body of a block batch and its seal: entries of PairLen (2) and the
// pair's bytes, and BuferHash = SHA-256(8 time-stamp bytes + body).
#pragma once

#include <cstdint>

#include "AppCore/ByteIO.h"
#include "consensus/ConsensusValues.h"
#include "facade/ChainPair.h"

// The longest body a batch may carry: BuferSize is a signed 32-bit length.
inline constexpr uint64_t MaxBatchBody = 0x7FFFFFFF;

// The batch hash of a body made at AStamp.
THash32 BatchHash(const TUnixTime& AStamp, TByteView ABody);

// Appends one pair's entry to a body; false (nothing appended) when the body
// would pass MaxBatchBody or the pair has no main block.
bool AppendEntry(ByteWriter& ABody, const TChainPair& APair);

// The whole buffer: a header stamped now with the given numbers, sealed over
// the body, then the body.
TBytes SealBatch(uint64_t ACountBlocksMain, uint64_t ABegin, uint64_t AEnd, TByteView ABody);
