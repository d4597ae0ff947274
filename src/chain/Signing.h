// Signatures through the crypto facade: the owner's signature of a
// transaction payload and the check of it. Block headers are signed by
// TBaseBlock::SignBlock2, defined beside these.
#pragma once

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Types.h"

// sign := RSAEncrypt(private key, digest). False, with sign all zero, when no
// 64-byte signature comes back (an empty or unusable key).
bool SignDigest(TByteView APrivKey, const THash& digest, TSignedHash& sign);
// True when RSADecrypt(public key, sign) gives back exactly the 32 digest
// bytes; false on anything else, failures included.
bool CheckDigest(TByteView APublicKey, const THash& digest, const TSignedHash& sign);
// The same check with a key read once (RSAPublicKeyContext), for callers that
// check many signatures of one key.
bool CheckDigest(const TRSAPublicKeyContext& APublicKey, const THash& digest, const TSignedHash& sign);

// The owner's signature of a payload record: the digest is the SHA-256 of the
// payload's byte form (the signature field is not part of it).
template <class TInfo>
bool SignPayload(TByteView APrivKey, const TInfo& payload, TSignedHash& sign) {
    return SignDigest(APrivKey, Sha256Hash(ToBytesOf(payload)), sign);
}
template <class TKey, class TInfo>
bool CheckPayload(const TKey& APublicKey, const TInfo& payload, const TSignedHash& sign) {
    try {
        return CheckDigest(APublicKey, Sha256Hash(ToBytesOf(payload)), sign);
    } catch (...) {
        return false;
    }
}
