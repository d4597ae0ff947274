// The byte forms of RSA keys and the mapping between a private key and its
// seed phrase.
//
// One number: the single byte 0x00 for zero, else Used (u32), Alloc (u32,
// written equal to Used) and Used limbs of 4 bytes, least significant first,
// all little-endian. A key: KeySize (u32), then per number a u32 length and the
// number's bytes. A 512-bit private key whose numbers fill their limbs takes
// 424 bytes (Modulus, Exponent, PublicExponent, Prime1, Prime2, Phi,
// Exponent1, Exponent2); a public key 96 bytes (Modulus, Exponent).
//
// Readers raise ERSA on a field of length 0 or 2 to 7, a one-byte field other
// than 0x00, a field running past the end of the input, or limbs that do not
// fit in their field; the key is then left unchanged. Input of 15 bytes or
// fewer is not read at all and leaves the key unchanged.
#pragma once

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/Types.h"

TBytes HugeWordToBytes(const HugeWord& Value);
// Value gets Alloc equal to Used.
void HugeWordFromBytes(TByteView Bytes, HugeWord& Value);

TBytes RSAPrivateKeyToBytes(const TRSAPrivateKey& Key);
void RSAPrivateKeyFromBytes(TByteView Bytes, TRSAPrivateKey& Key);
// The part of a private key that signing needs: KeySize, which must be 512
// (else ERSA "Invalid key size"), Modulus, Exponent and PublicExponent. The
// primes and their exponents are taken as well when they follow well formed,
// so that signing can use them; otherwise they are left empty.
void RSASigningKeyFromBytes(TByteView Bytes, TRSAPrivateKey& Key);

TBytes RSAPublicKeyToBytes(const TRSAPublicKey& Key);
void RSAPublicKeyFromBytes(TByteView Bytes, TRSAPublicKey& Key);

// The 47 words of the key's two primes (32 bytes each).
TStrings RSAKeyToSeedWords(TByteView PrivateKeyBytes);
// The key whose primes the words carry, completed by RSAKeyFromPrimes. Words
// missing from the list are not detected here: callers check them first.
void RSAKeyFromSeedWords(const TStrings& Words, TRSAPrivateKey& Key, int32_t KeySize);
