// The two modular powers of RSA, on values already checked to lie below the
// modulus.
#pragma once

#include "AppCore/CryptoCore/RSAKeys.h"

// C = X^d mod n, by the Chinese remainder theorem when the key's primes
// multiply to its modulus (the result is checked), else directly.
void RSAPrivateOperation(const TRSAPrivateKey& Key, const HugeWord& X, HugeWord& C);
// M = X^e mod n.
void RSAPublicOperation(const TRSAPublicKey& Key, const HugeWord& X, HugeWord& M);
