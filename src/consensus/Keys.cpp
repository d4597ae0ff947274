/*
 * Converts RSA keys between their in-memory numbers, a serialised byte form and hex text. The text
 * forms are built on the byte forms. A std::exception from the four conversions between key and
 * bytes becomes an empty result, so callers test IsEmpty or the size. Temporary bytes of a private
 * key are held in TSecureBytes.
 */
#include "consensus/Keys.h"

#include <exception>

#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/SecureBytes.h"
#include "consensus/ValueHelpers.h"

TPrivKey TPrivKey::FromBytes(TByteView AData) {
    TPrivKey k;
    try {
        RSAPrivateKeyFromBytes(AData, k.PrivKey);
    } catch (const std::exception&) {
        // Drops whatever was read before the failure, so no half-filled key is returned.
        k.Clear();
    }
    return k;
}

TPrivKey TPrivKey::FromString(std::string_view AText) {
    TSecureBytes bytes(HexStrToBytes(AText));
    return FromBytes(bytes.View());
}

TBytes TPrivKey::ToBytes() const {
    try {
        return RSAPrivateKeyToBytes(PrivKey);
    } catch (const std::exception&) {
        return {};
    }
}

// Serialises the whole key on each call.
int32_t TPrivKey::Len() const {
    TSecureBytes bytes(ToBytes());
    return static_cast<int32_t>(bytes.View().size());
}

// Two keys that cannot be serialised both give empty bytes and so compare equal.
bool operator==(const TPrivKey& a, const TPrivKey& b) {
    TSecureBytes x(a.ToBytes()), y(b.ToBytes());
    return x.Bytes() == y.Bytes();
}

std::string TPrivKey::ToString() const {
    TSecureBytes bytes(ToBytes());
    return BytesToHexStr(bytes.View());
}

TPubKey2 TPubKey2::FromString(std::string_view AText) { return FromBytes(HexStrToBytes(AText)); }

TPubKey2 TPubKey2::FromPbK(const TRSAPublicKey& AKey) {
    try {
        return TPubKey2{RSAPublicKeyToBytes(AKey)};
    } catch (const std::exception&) {
        return {};
    }
}

void TPubKey2::GetPbK(const TRSAPrivateKey& APrivateKey) {
    Clear();
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(APrivateKey, pub);
    *this = FromPbK(pub);
    // The record keeps only bytes, so the temporary key is released here.
    RSAPublicKeyFree(pub);
}

TRSAPublicKey TPubKey2::ToPbK() const {
    TRSAPublicKey key;
    try {
        RSAPublicKeyFromBytes(Data, key);
    } catch (const std::exception&) {
        RSAPublicKeyFree(key);
    }
    return key;
}

std::string TPubKey2::ToString() const { return BytesToHexStr(Data); }
