// RSA keys read once into the form their operations compute with, for callers
// that sign or check many times with one key.
//
// TRSAPublicKeyContext holds a public key (the 96-byte TPublicKey form or a
// TRSAPublicKey record) with its Montgomery constants (-1/n mod 2^64 and
// R^2 mod n for R = 2^512), made once when the context is made. A check is
// then the exponent-3 power by three fixed-size products, the removal of the
// block-type-2 encoding and nothing else: no bytes are read again and nothing
// is allocated. A context is a plain value: copy it, keep it in a map (one per
// account), and use it from any number of threads at once (every operation is
// const and keeps no state).
//
// Every operation gives exactly what the same operation on the key record
// gives (RSAPublicDecrypt, RSADecryptMessage), with the same ERSA errors in
// the same order: the context changes only how fast it is. Keys outside the
// fast form (a key size other than 512, an exponent other than 3, an even
// modulus) keep their record and take the general path.
//
// Use through the crypto facade (CryptoRSA.h), which logs failures:
//   const TRSAPublicKeyContext key = RSAPublicKeyContext(publicKey.View());  // once per key
//   const TBytes signedBytes = RSADecrypt(key, signature);                    // per check
// or without the facade:
//   const auto key = TRSAPublicKeyContext::FromBytes(bytes);
//   key.Decrypt(signature);  // raises ERSA like RSAPublicDecrypt
//
// TRSAPrivateKeyContext holds a private key for signing: when the key carries
// its two primes and they multiply to its modulus, the CRT form (p, q,
// d mod (p-1), d mod (q-1), q^-1 mod p, each prime's Montgomery constants)
// made once; otherwise the key record itself. It is move-only, and its memory
// is wiped when it goes away.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"

class TRSAPublicKeyContext {
public:
    // An empty context (IsEmpty): every operation raises "Invalid RSA key size",
    // as a key record of KeySize 0 does.
    TRSAPublicKeyContext();
    // The key record's context. Never raises: a key size that is not a positive
    // multiple of 32 raises "Invalid RSA key size" at each use, as the record
    // does.
    explicit TRSAPublicKeyContext(const TRSAPublicKey& Key);
    // The context of a key in its byte form (RSAPublicKeyFromBytes). Never
    // raises: bytes that do not read as a key give a context that raises their
    // reading error at each use; 1 to 15 bytes (not read) give one that raises
    // "Invalid RSA key size", and no bytes the empty context.
    static TRSAPublicKeyContext FromBytes(TByteView PublicKeyBytes);

    TRSAPublicKeyContext(const TRSAPublicKeyContext&);
    TRSAPublicKeyContext(TRSAPublicKeyContext&&) noexcept;
    TRSAPublicKeyContext& operator=(const TRSAPublicKeyContext&);
    TRSAPublicKeyContext& operator=(TRSAPublicKeyContext&&) noexcept;
    ~TRSAPublicKeyContext();

    bool IsEmpty() const;

    // RSAPublicDecrypt: the signed message of Signature.
    TBytes Decrypt(TByteView Signature) const;
    // RSADecryptMessage with the block-type-2 encoding: the message written
    // into Buffer, its length returned.
    int32_t DecryptMessage(TByteView Signature, std::span<uint8_t> Buffer) const;
    // The public-key operation M = X^e mod n on a value below n.
    void PublicOperation(const HugeWord& X, HugeWord& M) const;

    struct TState;

private:
    std::shared_ptr<const TState> FState;
};

class TRSAPrivateKeyContext {
public:
    // An empty context: every operation raises "Invalid RSA key size".
    TRSAPrivateKeyContext();
    // The key record's context (the record is copied). Never raises: a bad key
    // size raises "Invalid RSA key size" at each use.
    explicit TRSAPrivateKeyContext(const TRSAPrivateKey& Key);
    // The context of a private key in its byte form read for signing
    // (RSASigningKeyFromBytes); raises its errors ("Invalid key size" for a
    // KeySize other than 512).
    static TRSAPrivateKeyContext FromBytes(TByteView PrivateKeyBytes);

    TRSAPrivateKeyContext(TRSAPrivateKeyContext&&) noexcept;
    TRSAPrivateKeyContext& operator=(TRSAPrivateKeyContext&&) noexcept;
    TRSAPrivateKeyContext(const TRSAPrivateKeyContext&) = delete;
    TRSAPrivateKeyContext& operator=(const TRSAPrivateKeyContext&) = delete;
    ~TRSAPrivateKeyContext();

    // RSAPrivateEncrypt: the KeySize/8-byte signature of Message.
    TBytes Encrypt(TByteView Message) const;
    // RSAEncryptMessage with the block-type-2 encoding.
    int32_t EncryptMessage(TByteView Message, std::span<uint8_t> Buffer) const;
    // The private-key operation C = X^d mod n on a value below n (RSAPrivateOperation).
    void PrivateOperation(const HugeWord& X, HugeWord& C) const;
    // True when signing goes through the CRT form made once by this context.
    bool UsesCrt() const;

    struct TState;

private:
    std::unique_ptr<TState> FState;
};
