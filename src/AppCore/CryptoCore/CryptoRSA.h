// The signing, checking and key functions through which the rest of the node
// uses RSA-512 keys: byte arrays and texts in, byte arrays and texts out. Every
// function catches every failure, logs it to the crypto log and returns an
// empty result (-1 or false), so callers test results and never see an error.
#pragma once

#include <string_view>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/Types.h"

// A new 424-byte private key record.
TBytes RSAGenPrivateKey();
// The 96-byte public key of a private key record; empty in gives empty out.
TBytes RSAGetPublicKey(TByteView PrivateKey);
// Signs: the private-key operation over the padded data; a 64-byte signature.
TBytes RSAEncrypt(TByteView PrivateKey, TByteView Data);
// Checks: the public-key operation and removal of the padding; gives back the
// signed bytes for the caller to compare.
TBytes RSADecrypt(TByteView PublicKey, TByteView Signature);
// A public key read once for many checks (see TRSAPublicKeyContext): the
// context of the key's bytes, made once per key and kept by the caller;
// empty bytes give the empty context.
TRSAPublicKeyContext RSAPublicKeyContext(TByteView PublicKey);
// RSADecrypt with a key read once: the same result and the same log line on
// failure; the empty context gives an empty result and no line.
TBytes RSADecrypt(const TRSAPublicKeyContext& PublicKey, TByteView Signature);
// The 47 seed words of a private key, and the key of 47 seed words.
TStrings GenerateWordsOnPK(TByteView PrivateKey);
TBytes GeneratePKOnWords(const TStrings& Words);
// The number 0..2047 of a word of the seed word list, or -1.
int SearchInBIP39(std::string_view Word);
// True when the check bits of 47 words match.
bool CheckWordsForCorrectness(const TStrings& Words);
