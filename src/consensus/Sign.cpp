/*
 * Signs by applying the RSA private-key operation to the data itself; checking opens the signature
 * with the public key and compares the result with the data byte for byte.
 */
#include "consensus/Sign.h"

#include <algorithm>
#include <exception>

#include "AppCore/CryptoCore/RSAKeys.h"
#include "consensus/ValueHelpers.h"

void TSign::SetSign(TByteView AData, uint64_t AIDKey, const TPrivKey& APrivateKey) {
    // Held in a local first, so a throw from the RSA operation leaves the previous signature
    // unchanged.
    TBytes signature = RSAPrivateEncrypt(APrivateKey.PrivKey, AData);
    Data = std::move(signature);
    KeySize = static_cast<uint16_t>(APrivateKey.PrivKey.KeySize);
    IDKey = AIDKey;
    Size = static_cast<uint16_t>(Data.size() + 10);
}

bool TSign::CheckSign(TByteView AData, const TPubKey2& APubKey) const {
    if (IsEmpty() || APubKey.IsEmpty()) return IsEmpty() && APubKey.IsEmpty();
    TRSAPublicKey key = APubKey.ToPbK();
    bool ok = false;
    try {
        const TBytes message = RSAPublicDecrypt(key, Data);
        ok = message.size() == AData.size() && std::equal(message.begin(), message.end(), AData.begin());
    } catch (const std::exception&) {
        ok = false;
    }
    // Stands after the try block so that a failed decrypt releases the key too.
    RSAPublicKeyFree(key);
    return ok;
}

TSign TSign::FromBytes(TByteView AData, bool& AMalformed) {
    AMalformed = false;
    TSign s;
    if (AData.size() < 2) return s;
    // Low byte first: the bytes 4A 00 give 74.
    const uint16_t size = static_cast<uint16_t>(AData[0] | AData[1] << 8);
    if (size == 0 || AData.size() - 2 < size) return s;
    if (size < 10) {
        AMalformed = true;
        return s;
    }
    // The reader sees this block only; bytes after it are ignored.
    ByteReader r(AData.first(2 + size_t{size}));
    r.Get(s);
    return s;
}

std::string TSign::ToString() const { return BytesToHexStr(ToBytes()); }
