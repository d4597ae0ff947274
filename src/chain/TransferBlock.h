// The transfer record and blocks: an amount of one token moved from one
// account to another, signed by the sender.
// Image: header (122) | DateTimeUnix (8) | DirectFrom (8) | DirectTo (8) |
// Amount (8) | TokenID (8) | OwnerSign (64) = 226 bytes, versions 0 and 1.
#pragma once

#include <cstdint>
#include <string>

#include "chain/KindBlock.h"
#include "chain/TrxRecord.h"
#include "wallet/WalletTypes.h"

struct TTransferInfoV0 : TTrxRecord<TTransferInfoV0, 40> {
    int64_t DateTimeUnix = 0;  // when the sender made it
    uint64_t DirectFrom = 0;   // 0: the issuing account
    uint64_t DirectTo = 0;
    uint64_t Amount = 0;  // smallest units of the token
    uint64_t TokenID = 0;
    template <class S>
    void Fields(S& s) {
        s(DateTimeUnix, DirectFrom, DirectTo, Amount, TokenID);
    }
    // "DateTimeUnix: <n> DirectFrom: <n> DirectTo: <n> Amount: <n> TokenID: <n>"
    std::string ToString() const;
};

struct TTransferTrxV0 : TTrxRecord<TTransferTrxV0, 104> {
    TTransferInfoV0 TransferInfo;
    TSignedHash OwnerSign;  // the sender's signature of SHA-256(TransferInfo bytes)
    template <class S>
    void Fields(S& s) {
        s(TransferInfo, OwnerSign);
    }
    void SignTrx(const TWallet& Wallet);
    void SignTrx2(const TPrivateKey& APrivKey);
    bool CheckTrx(TByteView APublicKey) const;
    // The account whose key must have signed.
    uint64_t GetIDKey() const { return TransferInfo.DirectFrom; }
};

class TTransferBlockV0 : public TKindBlock<TTransferTrxV0, TTypesChain::Transfers> {
public:
    TTransferBlockV0() : TKindBlock(uint8_t{0}) {}
    TTransferBlockV0(const TTransferTrxV0& ATransferInfo, const THash& /*LastBlockHash*/)
        : TKindBlock(ATransferInfo, 0) {}
    // The 122 header bytes.
    TBytes GetDataHeader() const override { return Header.ToBytes(); }
    // "Transfer. Header.", the header's log text, "Transfer. Data." and one
    // line per field, each line ended by CR LF.
    std::string GetString() const;

protected:
    explicit TTransferBlockV0(uint8_t AVersion) : TKindBlock(AVersion) {}
    TTransferBlockV0(const TTransferTrxV0& ATransferInfo, uint8_t AVersion) : TKindBlock(ATransferInfo, AVersion) {}
};

// A transfer block of version 1.
using TTransferBlockV1 = TLaterBlock<TTransferBlockV0, 1>;
