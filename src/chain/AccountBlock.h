// The account record and block: a wallet's public key and its address (the
// SHA-256 of the key), signed by that wallet.
// Image: header (122) | PublicKey (96) | Address (32) | OwnerSign (64) = 314.
#pragma once

#include <string>

#include "chain/KindBlock.h"
#include "chain/TrxRecord.h"
#include "wallet/WalletTypes.h"

struct TAccountInfoV0 : TTrxRecord<TAccountInfoV0, 128> {
    TPublicKey PublicKey;
    THash Address;
    template <class S>
    void Fields(S& s) {
        s(PublicKey, Address);
    }
};

struct TAccountTrxV0 : TTrxRecord<TAccountTrxV0, 192> {
    TAccountInfoV0 AccountInfo;
    TSignedHash OwnerSign;  // signature of SHA-256(AccountInfo bytes) by the key registered
    template <class S>
    void Fields(S& s) {
        s(AccountInfo, OwnerSign);
    }
    void SignTrx(const TWallet& Wallet);
    // True when OwnerSign is APublicKey's signature of AccountInfo; a
    // failure is logged and answers false.
    bool CheckTrx(TByteView APublicKey) const;
};

class TAccountBlockV0 : public TKindBlock<TAccountTrxV0, TTypesChain::Accounts> {
public:
    TAccountBlockV0() { Header.TypeBlock = TTypesChain::Accounts; }
    TAccountBlockV0(const TAccountTrxV0& AAccountInfo, const THash& /*LastBlockHash*/)
        : TKindBlock(AAccountInfo, 0) {}
    // "Account. Header.", the header's log text, "Account. Data." and the key
    // and address in Base58, lines separated by CR LF.
    std::string GetString() const;
};
