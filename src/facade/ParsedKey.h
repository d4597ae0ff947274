// A public key in the form the signature checks use, parsed from its 96
// bytes once, with its modular context, instead of for every signature it
// opens. The rest of the node sees only TParsedKey.
#pragma once

#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Types.h"

class TParsedKey {
public:
    // Parses AKey; a key that does not parse is kept with the reason, and
    // every Open then fails as RSADecrypt fails on its bytes.
    explicit TParsedKey(const TPublicKey& AKey);
    TParsedKey(const TParsedKey&) = delete;
    TParsedKey& operator=(const TParsedKey&) = delete;

    const TPublicKey& Bytes() const { return FBytes; }
    // The all-zero key (account 0, an unknown account).
    bool IsEmpty() const { return FBytes.IsEmpty(); }

    // RSADecrypt(Bytes(), ASignature): the same bytes, and on a failure the
    // same line in the crypto log and an empty result.
    TBytes Open(TByteView ASignature) const;

private:
    TPublicKey FBytes;
    TRSAPublicKeyContext FForm;
};

// ASign opened with AKey is exactly ADigest (CheckDigest with a parsed key).
bool DigestOpens(const TParsedKey& AKey, const THash& ADigest, const TSignedHash& ASign);
// The owner's signature of a payload record opens to its digest
// (CheckPayload with a parsed key); false on any failure.
template <class TInfo>
bool PayloadOpens(const TParsedKey& AKey, const TInfo& APayload, const TSignedHash& ASign) {
    try {
        return DigestOpens(AKey, Sha256Hash(ToBytesOf(APayload)), ASign);
    } catch (...) {
        return false;
    }
}
