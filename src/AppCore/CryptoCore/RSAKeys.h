// RSA key records, key generation, the completion of a key from two primes,
// and the two operations of the node's signatures: the private-key operation
// over the message in the block-type-2 encoding (random non-zero filler), and
// the public-key operation with removal of that encoding.
//
// The public exponent is always 3. Every failure raises ERSA (or a division or
// assertion error of the big integers); callers catch them.
#pragma once

#include <cstdint>
#include <span>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAError.h"

struct TRSAPublicKey {
    int32_t KeySize = 0;  // bits
    HugeWord Modulus;
    HugeWord Exponent;
};

struct TRSAPrivateKey {
    int32_t KeySize = 0;  // bits
    HugeWord Modulus;         // n = p * q
    HugeWord Exponent;        // d, the private exponent
    HugeWord PublicExponent;  // e = 3
    HugeWord Prime1;          // p
    HugeWord Prime2;          // q
    HugeWord Phi;             // (p - 1)(q - 1)
    HugeWord Exponent1;       // d mod (p - 1)
    HugeWord Exponent2;       // d mod (q - 1)
    HugeWord Coefficient;     // never computed; stays zero and is not stored
};

// The encoding types of RSAEncryptMessage and RSADecryptMessage. Only the
// block-type-2 encoding is built; any other type raises
// "Invalid RSA encryption type".
constexpr int32_t RSAEncodingBlockType2 = 0;
constexpr int32_t RSAEncodingOAEP = 1;

// KeySize 0 and every value wiped and released.
void RSAPrivateKeyFree(TRSAPrivateKey& Key);
void RSAPublicKeyFree(TRSAPublicKey& Key);

// A new key of KeySize bits; every failure is swallowed and leaves the record
// empty (KeySize 0). True when a key was made.
bool RSANewPrivateKey(int32_t KeySize, TRSAPrivateKey& Key);
// A new key of KeySize bits (a positive multiple of 64).
void RSAGenerateKey(int32_t KeySize, TRSAPrivateKey& Key);
// Completes Key from its Prime1 and Prime2 (no primality test): Modulus, Phi,
// the exponents and KeySize. Raises "Invalid RSA primes" when the primes give
// no key of KeySize bits with exponent 3.
void RSAKeyFromPrimes(int32_t KeySize, TRSAPrivateKey& Key);
// KeySize and Modulus copied, Exponent set to 3.
void RSAPublicKeyFromPrivate(const TRSAPrivateKey& Key, TRSAPublicKey& PublicKey);

// Signs: the private-key operation over Message in the block-type-2 encoding;
// KeySize/8 bytes.
TBytes RSAPrivateEncrypt(const TRSAPrivateKey& Key, TByteView Message);
// Checks: the public-key operation over Signature and removal of the
// encoding; gives back the signed message.
TBytes RSAPublicDecrypt(const TRSAPublicKey& Key, TByteView Signature);

// The general operations behind the two above. RSAEncryptMessage writes
// KeySize/8 bytes into Buffer and returns their number; RSADecryptMessage
// writes the decoded message into Buffer and returns its length.
int32_t RSAEncryptMessage(int32_t Type, const TRSAPrivateKey& Key, TByteView Message, std::span<uint8_t> Buffer);
int32_t RSADecryptMessage(int32_t Type, const TRSAPublicKey& Key, TByteView Data, std::span<uint8_t> Buffer);
