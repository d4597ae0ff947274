#include "facade/ParsedKey.h"

#include "AppCore/CryptoCore/CryptoRSA.h"

TParsedKey::TParsedKey(const TPublicKey& AKey)
    : FBytes(AKey), FForm(TRSAPublicKeyContext::FromBytes(FBytes.View())) {}

// The key's bytes are never empty (a TPublicKey has a fixed size), so the
// context is never the empty one: a key that did not read raises its reading
// error here and is logged, as RSADecrypt does on the bytes.
TBytes TParsedKey::Open(TByteView ASignature) const { return RSADecrypt(FForm, ASignature); }

bool DigestOpens(const TParsedKey& AKey, const THash& ADigest, const TSignedHash& ASign) {
    const TBytes recovered = AKey.Open(ASign.View());
    return recovered.size() == THash::Size && THash::FromBytes(recovered) == ADigest;
}
