// The block-type-2 encoding and the two operations over it: signing (the
// private-key operation) and checking (the public-key operation and removal
// of the encoding).
#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

#include "AppCore/CryptoCore/RSAKeySize.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/RSAOperations.h"
#include "AppCore/CryptoCore/Random.h"
#include "AppCore/CryptoCore/SecureBytes.h"

namespace {

// Signing draws new filler when the result does not fill all limbs, this many
// times in all before it fails.
constexpr int kSigningAttempts = 16;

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

// k bytes 0x00 0x02, non-zero filler, 0x00, message.
void EncodeBlockType2(TByteView message, std::span<uint8_t> em) {
    const size_t k = em.size();
    em[0] = 0x00;
    em[1] = 0x02;
    const size_t filler = k - message.size() - 3;
    for (size_t i = 0; i < filler; ++i) em[2 + i] = RandomNonZeroByte();
    em[2 + filler] = 0x00;
    if (!message.empty()) std::memcpy(em.data() + 3 + filler, message.data(), message.size());
}

// False when the modulus is shorter than an encoded block of k bytes (8k - 14
// bits), so that every block lies above it.
bool ModulusHoldsBlock(const HugeWord& modulus, size_t k) {
    return static_cast<size_t>(HugeWordBitLength(modulus)) >= 8 * k - 14;
}

}  // namespace

int32_t RSAEncryptMessage(int32_t Type, const TRSAPrivateKey& Key, TByteView Message, std::span<uint8_t> Buffer) {
    RSACheckKeySize(Key.KeySize);
    if (Buffer.empty()) throw ERSA("Invalid RSA buffer size");
    if (Type != RSAEncodingBlockType2) throw ERSA("Invalid RSA encryption type");
    const size_t k = static_cast<size_t>(Key.KeySize / 8);
    const int32_t limbs = Key.KeySize / 32;
    if (Message.size() + 11 > k) throw ERSA("RSA message too long");
    // A modulus shorter than the encoded block is refused before anything of
    // k bytes is allocated.
    if (!ModulusHoldsBlock(Key.Modulus, k)) throw ERSA("Invalid RSA message");
    TSecureBytes em(TBytes(k, 0));
    HugeWord x, c;
    for (int attempt = 0; attempt < kSigningAttempts; ++attempt) {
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

int32_t RSADecryptMessage(int32_t Type, const TRSAPublicKey& Key, TByteView Data, std::span<uint8_t> Buffer) {
    RSACheckKeySize(Key.KeySize);
    const size_t k = static_cast<size_t>(Key.KeySize / 8);
    const int32_t limbs = Key.KeySize / 32;
    if (Data.size() != k) throw ERSA("Invalid RSA buffer size");
    if (Type != RSAEncodingBlockType2) throw ERSA("Invalid RSA encryption type");
    HugeWord x, m;
    FromBigEndian(Data, x);
    // A value not below the modulus would give a second byte form of one
    // signature.
    if (HugeWordCompare(x, Key.Modulus) >= 0) throw ERSA("Invalid RSA message");
    RSAPublicOperation(Key, x, m);
    TBytes em(k);
    if (!FillsLimbs(m, limbs) || !ToBigEndian(m, em) || k < 11 || em[0] != 0x00 || em[1] != 0x02)
        throw ERSA("Invalid RSA message");
    const auto zero = std::find(em.begin() + 2, em.end(), uint8_t(0));
    if (zero == em.end()) throw ERSA("Invalid RSA message");
    const size_t length = static_cast<size_t>(em.end() - zero - 1);
    if (Buffer.size() < length) throw ERSA("Invalid RSA buffer size");
    if (length > 0) std::memcpy(Buffer.data(), &*(zero + 1), length);
    return static_cast<int32_t>(length);
}

TBytes RSAPrivateEncrypt(const TRSAPrivateKey& Key, TByteView Message) {
    RSACheckKeySize(Key.KeySize);
    // A key size far beyond its modulus fails inside before any output; its
    // buffer is not allocated at that size.
    const size_t k = static_cast<size_t>(Key.KeySize / 8);
    TBytes out(ModulusHoldsBlock(Key.Modulus, k) ? k : 1);
    out.resize(static_cast<size_t>(RSAEncryptMessage(RSAEncodingBlockType2, Key, Message, out)));
    return out;
}

TBytes RSAPublicDecrypt(const TRSAPublicKey& Key, TByteView Signature) {
    RSACheckKeySize(Key.KeySize);
    if (Signature.size() != static_cast<size_t>(Key.KeySize / 8)) throw ERSA("Invalid RSA buffer size");
    TBytes out(Signature.size());
    out.resize(static_cast<size_t>(RSADecryptMessage(RSAEncodingBlockType2, Key, Signature, out)));
    return out;
}
