// The signed statement that carries the signature of a version-1 block: an
// account declares, at a time, that it approved blocks ABegin to AEnd of one
// chain. One signature over the 35-byte statement serves every block of the
// range, so an approval run signs once per range instead of once per block.
#pragma once

#include <array>
#include <cstdint>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"
#include "chain/ChainTypes.h"
#include "consensus/NodeRecords.h"
#include "facade/ParsedKey.h"

// ASign := the private-key signature of the statement (AIDAccount, AChain,
// ABegin, AEnd) made now. False, with ASign all zero, when the key gives no
// signature.
bool SignRangeStatement(TByteView APrivKey, uint64_t AIDAccount, TTypesChain AChain, uint64_t ABegin, uint64_t AEnd,
                        TSignedHash& ASign);

// The statement ASign opens to with AKey; the cleared (empty) record when
// it opens to none, failures included.
TDataInsteadHash OpenRangeStatement(const TPublicKey& AKey, const TSignedHash& ASign);
TDataInsteadHash OpenRangeStatement(const TParsedKey& AKey, const TSignedHash& ASign);
// True when AStatement is not empty, is account AIDAccount's and covers
// block ANumber of chain AChain.
bool StatementCovers(const TDataInsteadHash& AStatement, uint64_t AIDAccount, TTypesChain AChain, uint64_t ANumber);
// Both: ASign, opened with AKey, is a statement of account AIDAccount that
// covers block ANumber of chain AChain.
bool RangeStatementCovers(const TPublicKey& AKey, const TSignedHash& ASign, uint64_t AIDAccount, TTypesChain AChain,
                          uint64_t ANumber);

// The statements a run of checks opened last. The blocks of one range come
// one after another and carry the same signature, so the few statements
// opened last answer nearly every block of a range without a public-key
// operation; a block of another range opens its own. What Open answers is
// always OpenRangeStatement's answer for the key and signature.
class TStatementMemo {
public:
    // OpenRangeStatement(AKey, ASign). AKey must stay alive and unchanged
    // while the memo lives (a key of the run's TAccountKeys).
    const TDataInsteadHash& Open(const TParsedKey& AKey, const TSignedHash& ASign);

private:
    struct TSlot {
        const TParsedKey* Key = nullptr;
        TSignedHash Sign;
        TDataInsteadHash Statement;
    };
    // Main and sub-chain blocks alternate; a few slots keep both ranges.
    std::array<TSlot, 4> FSlots;
    size_t FNext = 0;  // the slot the next new statement takes
};
