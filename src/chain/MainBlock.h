// The main-chain record and blocks: each main block names one block of
// another chain by kind, number and hash, signed by the node that built it.
// Image: header (122) | IDChain (1) | IDBlock (4, signed) | HashBlock (32) |
// OwnerSign (64) = 223 bytes, the same for versions 0 and 1.
#pragma once

#include <cstdint>
#include <optional>

#include "chain/KindBlock.h"
#include "chain/TrxRecord.h"
#include "wallet/WalletTypes.h"

struct TMainInfoV0 : TTrxRecord<TMainInfoV0, 37> {
    uint8_t IDChain = 0;  // kind of the chain that holds the named block
    int32_t IDBlock = 0;  // its number (the low 32 bits)
    THash HashBlock;      // its CurrentHash
    template <class S>
    void Fields(S& s) {
        s(IDChain, IDBlock, HashBlock);
    }
};

struct TMainTrxV0 : TTrxRecord<TMainTrxV0, 101> {
    TMainInfoV0 MainInfo;
    TSignedHash OwnerSign;  // signature of SHA-256(MainInfo bytes)
    template <class S>
    void Fields(S& s) {
        s(MainInfo, OwnerSign);
    }
    // Signs MainInfo with the wallet's key (logged on failure).
    void SignTrx(const TWallet& Wallet);
    // The same with the given key; APrivKeyID is not used.
    void SignTrx2(uint64_t APrivKeyID, const TPrivateKey& APrivKey);
};

class TMainBlockV0 : public TKindBlock<TMainTrxV0, TTypesChain::Main> {
public:
    TMainBlockV0() : TKindBlock(uint8_t{0}) {}
    TMainBlockV0(const TMainTrxV0& AMainInfo, const THash& /*LastBlockHash*/) : TKindBlock(AMainInfo, 0) {}

protected:
    explicit TMainBlockV0(uint8_t AVersion) : TKindBlock(AVersion) {}
    TMainBlockV0(const TMainTrxV0& AMainInfo, uint8_t AVersion) : TKindBlock(AMainInfo, AVersion) {}
};

// A main block of version 1: its header carries a signature made once over a
// range of blocks.
using TMainBlockV1 = TLaterBlock<TMainBlockV0, 1>;

// The main record of a block of the main kind: the record a main block object
// holds, else read from the block's record bytes; nothing when they do not
// read as one.
inline std::optional<TMainTrxV0> MainRecordOf(const TBaseBlock& ABlock) {
    if (const auto* main = dynamic_cast<const TMainBlockV0*>(&ABlock)) return main->Trx;
    return TMainTrxV0::FromBytes(ABlock.GetDataWithoutHeader());
}
