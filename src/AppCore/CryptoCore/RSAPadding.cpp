// The block-type-2 encoding and the two operations over it: signing (the
// private-key operation) and checking (the public-key operation and removal
// of the encoding).
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/CryptoCore/RSAKeySize.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/RSAOperations.h"
#include "AppCore/CryptoCore/RSAPadding.h"
#include "AppCore/CryptoCore/Random.h"
#include "AppCore/CryptoCore/SecureBytes.h"

namespace {

// The big-endian bytes as a number of bytes.size()/4 limbs (leading zero
// limbs kept).
void FromBigEndian(std::span<const uint8_t> bytes, HugeWord& X) {
    const int32_t n = static_cast<int32_t>(bytes.size() / 4);
    HugeWordResizeNoFill(X, n);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* b = bytes.data() + bytes.size() - 4 * static_cast<size_t>(i) - 4;
        X.Data[i] = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
}

// The number as exactly out.size() big-endian bytes; false when it does not fit.
bool ToBigEndian(const HugeWord& X, std::span<uint8_t> out) {
    if (HugeWordBitLength(X) > static_cast<int32_t>(8 * out.size())) return false;
    std::fill(out.begin(), out.end(), 0);
    for (size_t j = 0; j < out.size(); ++j) {
        const size_t limb = j / 4;
        if (limb >= static_cast<size_t>(X.Used)) break;
        out[out.size() - 1 - j] = static_cast<uint8_t>(X.Data[limb] >> (8 * (j % 4)));
    }
    return true;
}

// True when X fills all `limbs` limbs exactly: its top limb is not zero.
bool FillsLimbs(const HugeWord& X, int32_t limbs) {
    return HugeWordBitLength(X) > 32 * (limbs - 1) && HugeWordBitLength(X) <= 32 * limbs;
}

}  // namespace

void EncodeBlockType2(TByteView Message, std::span<uint8_t> EM) {
    const size_t k = EM.size();
    EM[0] = 0x00;
    EM[1] = 0x02;
    const size_t filler = k - Message.size() - 3;
    for (size_t i = 0; i < filler; ++i) EM[2 + i] = RandomNonZeroByte();
    EM[2 + filler] = 0x00;
    if (!Message.empty()) std::memcpy(EM.data() + 3 + filler, Message.data(), Message.size());
}

int32_t DecodeBlockType2(std::span<const uint8_t> EM, std::span<uint8_t> Buffer) {
    if (EM.size() < 11 || EM[0] != 0x00 || EM[1] != 0x02) throw ERSA("Invalid RSA message");
    const auto zero = std::find(EM.begin() + 2, EM.end(), uint8_t(0));
    if (zero == EM.end()) throw ERSA("Invalid RSA message");
    const size_t length = static_cast<size_t>(EM.end() - zero - 1);
    if (Buffer.size() < length) throw ERSA("Invalid RSA buffer size");
    if (length > 0) std::memcpy(Buffer.data(), &*(zero + 1), length);
    return static_cast<int32_t>(length);
}

bool ModulusHoldsBlock(const HugeWord& Modulus, size_t k) {
    return static_cast<size_t>(HugeWordBitLength(Modulus)) >= 8 * k - 14;
}

int32_t EncryptBlockType2(const TRSAPrivateKey& Key, TByteView Message, std::span<uint8_t> Buffer) {
    RSACheckKeySize(Key.KeySize);
    if (Buffer.empty()) throw ERSA("Invalid RSA buffer size");
    const size_t k = static_cast<size_t>(Key.KeySize / 8);
    const int32_t limbs = Key.KeySize / 32;
    if (Message.size() + 11 > k) throw ERSA("RSA message too long");
    // A modulus shorter than the encoded block is refused before anything of
    // k bytes is allocated.
    if (!ModulusHoldsBlock(Key.Modulus, k)) throw ERSA("Invalid RSA message");
    TSecureBytes em(TBytes(k, 0));
    HugeWord x, c;
    for (int attempt = 0; attempt < RSASigningAttempts; ++attempt) {
        EncodeBlockType2(Message, em.Bytes());
        FromBigEndian(em.Bytes(), x);
        if (HugeWordCompare(x, Key.Modulus) >= 0) throw ERSA("Invalid RSA message");
        RSAPrivateOperation(Key, x, c);
        if (!FillsLimbs(c, limbs)) continue;
        if (Buffer.size() < k) throw ERSA("Invalid RSA buffer size");
        ToBigEndian(c, Buffer.first(k));
        return static_cast<int32_t>(k);
    }
    throw ERSA("Invalid RSA message");
}

int32_t DecryptBlockType2(const TRSAPublicKey& Key, TByteView Data, std::span<uint8_t> Buffer) {
    RSACheckKeySize(Key.KeySize);
    const size_t k = static_cast<size_t>(Key.KeySize / 8);
    const int32_t limbs = Key.KeySize / 32;
    if (Data.size() != k) throw ERSA("Invalid RSA buffer size");
    HugeWord x, m;
    FromBigEndian(Data, x);
    // A value not below the modulus would give a second byte form of one
    // signature.
    if (HugeWordCompare(x, Key.Modulus) >= 0) throw ERSA("Invalid RSA message");
    RSAPublicOperation(Key, x, m);
    TBytes em(k);
    if (!FillsLimbs(m, limbs) || !ToBigEndian(m, em)) throw ERSA("Invalid RSA message");
    return DecodeBlockType2(em, Buffer);
}

int32_t RSAEncryptMessage(int32_t Type, const TRSAPrivateKey& Key, TByteView Message, std::span<uint8_t> Buffer) {
    RSACheckKeySize(Key.KeySize);
    if (Buffer.empty()) throw ERSA("Invalid RSA buffer size");
    if (Type != RSAEncodingBlockType2) throw ERSA("Invalid RSA encryption type");
    return TRSAPrivateKeyContext(Key).EncryptMessage(Message, Buffer);
}

int32_t RSADecryptMessage(int32_t Type, const TRSAPublicKey& Key, TByteView Data, std::span<uint8_t> Buffer) {
    RSACheckKeySize(Key.KeySize);
    if (Data.size() != static_cast<size_t>(Key.KeySize / 8)) throw ERSA("Invalid RSA buffer size");
    if (Type != RSAEncodingBlockType2) throw ERSA("Invalid RSA encryption type");
    return TRSAPublicKeyContext(Key).DecryptMessage(Data, Buffer);
}

TBytes RSAPrivateEncrypt(const TRSAPrivateKey& Key, TByteView Message) {
    RSACheckKeySize(Key.KeySize);
    return TRSAPrivateKeyContext(Key).Encrypt(Message);
}

TBytes RSAPublicDecrypt(const TRSAPublicKey& Key, TByteView Signature) {
    RSACheckKeySize(Key.KeySize);
    return TRSAPublicKeyContext(Key).Decrypt(Signature);
}
