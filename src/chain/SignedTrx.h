// The transaction records that carry their owner's signature: a payload
// record followed by OwnerSign, the signature of the SHA-256 of the payload's
// bytes. A record derives from TSignedTrxRecord<Self, N>, lists its fields
// (payload, then OwnerSign) and names its payload with Payload().
#pragma once

#include "chain/Signing.h"
#include "chain/TrxRecord.h"
#include "wallet/WalletTypes.h"

template <class Derived, size_t N>
struct TSignedTrxRecord : TTrxRecord<Derived, N> {
    // OwnerSign := the wallet's signature of the payload; false (OwnerSign all
    // zero) when the wallet's key gives no signature.
    bool SignTrx(const TWallet& Wallet) {
        Derived& d = static_cast<Derived&>(*this);
        return SignPayload(Wallet.PrivKey.View(), d.Payload(), d.OwnerSign);
    }
    // True when OwnerSign is the signature of the payload by the owner of
    // APublicKey; false on anything else, failures included.
    bool CheckTrx(TByteView APublicKey) const {
        const Derived& d = static_cast<const Derived&>(*this);
        return CheckPayload(APublicKey, d.Payload(), d.OwnerSign);
    }
};
