// The block-type-2 encoding of the signing operation and its removal, and the
// two operations over it on key records, shared by the key records' entry
// points and the key contexts.
#pragma once

#include <cstdint>
#include <span>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"

// em (k bytes) := 0x00 0x02, non-zero random filler, 0x00, message; the filler
// drawn byte by byte in order. The message must leave at least 8 bytes free.
void EncodeBlockType2(TByteView Message, std::span<uint8_t> EM);
// The message of an encoded block of k bytes written into Buffer, its length
// returned; "Invalid RSA message" when the block is not of type 2 (or k < 11),
// "Invalid RSA buffer size" when the message does not fit Buffer.
int32_t DecodeBlockType2(std::span<const uint8_t> EM, std::span<uint8_t> Buffer);
// False when the modulus is shorter than an encoded block of k bytes (8k - 14
// bits), so that every block lies above it.
bool ModulusHoldsBlock(const HugeWord& Modulus, size_t k);

// Signing draws new filler when the result does not fill all limbs, this many
// times in all before it fails.
constexpr int RSASigningAttempts = 16;

// RSAEncryptMessage and RSADecryptMessage of the block-type-2 encoding on the
// key records, after the check of the encoding type.
int32_t EncryptBlockType2(const TRSAPrivateKey& Key, TByteView Message, std::span<uint8_t> Buffer);
int32_t DecryptBlockType2(const TRSAPublicKey& Key, TByteView Data, std::span<uint8_t> Buffer);
