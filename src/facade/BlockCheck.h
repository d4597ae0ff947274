// The checks a block received from another node passes before it is written:
// it follows its chain without a gap, a new block is signed by its witness,
// and a block the chain already holds is the same block.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "AppCore/Types.h"
#include "chain/BaseBlock.h"
#include "facade/AccountKeys.h"
#include "facade/LinkChain.h"
#include "facade/RangeStatement.h"

// What the checks of one batch keep from block to block: the witnesses'
// parsed keys (from AShared when given, so later batches find them), the
// statements opened last (every block of a range carries the same one, and
// opening it is a public-key operation) and the hash of the newest block of
// each chain as the batch writes it.
class TBlockChecks {
public:
    explicit TBlockChecks(const TLinkChain& ALinkChain, TAccountKeyCache* AShared = nullptr)
        : Keys(ALinkChain, AShared) {}

    TAccountKeys Keys;
    TStatementMemo Statements;
    // ABlock was just written: it is the previous block of the next one.
    void Written(const TBaseBlock& ABlock);
    // The hash of block ANumber of AKind when it is the last one written
    // through Written; nothing otherwise.
    const THash* WrittenHash(TTypesChain AKind, uint64_t ANumber) const;
    // When the last fnCheckBlock passed a new block by testing its witness's
    // signature: SignatureTestDigest of that test (see VerifiedBlocks.h).
    std::optional<uint64_t> SignedDigest() const { return FSignedDigest; }
    void SetSignedDigest(std::optional<uint64_t> ADigest) { FSignedDigest = ADigest; }

private:
    std::map<TTypesChain, std::pair<uint64_t, THash>> FWritten;
    std::optional<uint64_t> FSignedDigest;
};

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
// The same with what the checks of earlier blocks of a batch kept.
bool fnCheckBlock(const TLinkChain& ALinkChain, TBlockChecks& AChecks, const TBaseBlock& ABlock, std::string& AReason);

// The signature test of a new block, by its kind and version:
//   version 1 (main, transfer): the header's Sign opened with APublicKey is a
//       statement of the witness covering the block's number in its chain;
//   version 0 (every kind): the header's Sign opened with APublicKey is
//       SHA-256(APreviousHash + the block's record bytes).
// False for any other version and on any failure.
bool CheckMainBlockData(const TBaseBlock& ABlock, const TPublicKey& APublicKey, const THash& APreviousHash);
// The same with the key parsed and, when AStatements is given, the
// statements opened last kept there.
bool CheckMainBlockData(const TBaseBlock& ABlock, const TParsedKey& APublicKey, const THash& APreviousHash,
                        TStatementMemo* AStatements);
