// The checks a block received from another node passes before it is written:
// it follows its chain without a gap, a new block is signed by its witness,
// and a block the chain already holds is the same block.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/Types.h"
#include "chain/BaseBlock.h"
#include "facade/AccountKeys.h"
#include "facade/LinkChain.h"

// Whether ABlock may be written to its chain (it is the next one there) or
// already agrees with it (the stored block of its number is byte-equal).
// A new block numbered 3 or more whose witness is not account 0 must be
// signed by that account: its witness must have an account, its signature
// pass CheckMainBlockData over the previous block's hash, and the record of
// a version-1 main block must carry the witness's signature too. A new
// version-1 block must also hash as every block does:
//     CurrentHash = SHA-256(previous CurrentHash + record bytes).
// False with the reason on refusal.
bool fnCheckBlock(const TLinkChain& ALinkChain, const TBaseBlock& ABlock, std::string& AReason);
// The same with the witnesses' keys taken from (and kept in) AKeys.
bool fnCheckBlock(const TLinkChain& ALinkChain, TAccountKeys& AKeys, const TBaseBlock& ABlock, std::string& AReason);

// The signature test of a new block, by its kind and version:
//   version 1 (main, transfer): the header's Sign opened with APublicKey is a
//       statement of the witness covering the block's number in its chain;
//   version 0 (every kind): the header's Sign opened with APublicKey is
//       SHA-256(APreviousHash + the block's record bytes).
// False for any other version and on any failure.
bool CheckMainBlockData(const TBaseBlock& ABlock, const TPublicKey& APublicKey, const THash& APreviousHash);
