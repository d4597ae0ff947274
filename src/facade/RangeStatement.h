// The signed statement that carries the signature of a version-1 block: an
// account declares, at a time, that it approved blocks ABegin to AEnd of one
// chain. One signature over the 35-byte statement serves every block of the
// range, so an approval run signs once per range instead of once per block.
#pragma once

#include <cstdint>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"
#include "chain/ChainTypes.h"
#include "consensus/NodeRecords.h"

// ASign := the private-key signature of the statement (AIDAccount, AChain,
// ABegin, AEnd) made now. False, with ASign all zero, when the key gives no
// signature.
bool SignRangeStatement(TByteView APrivKey, uint64_t AIDAccount, TTypesChain AChain, uint64_t ABegin, uint64_t AEnd,
                        TSignedHash& ASign);

// The statement ASign opens to with AKey; the cleared (empty) record when
// it opens to none, failures included.
TDataInsteadHash OpenRangeStatement(const TPublicKey& AKey, const TSignedHash& ASign);
// True when AStatement is not empty, is account AIDAccount's and covers
// block ANumber of chain AChain.
bool StatementCovers(const TDataInsteadHash& AStatement, uint64_t AIDAccount, TTypesChain AChain, uint64_t ANumber);
// Both: ASign, opened with AKey, is a statement of account AIDAccount that
// covers block ANumber of chain AChain.
bool RangeStatementCovers(const TPublicKey& AKey, const TSignedHash& ASign, uint64_t AIDAccount, TTypesChain AChain,
                          uint64_t ANumber);
