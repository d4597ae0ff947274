#include "AppCore/CryptoCore/RSAOperations.h"

void RSAPrivateOperation(const TRSAPrivateKey& Key, const HugeWord& X, HugeWord& C) {
    HugeWordPowerMod(X, Key.Exponent, Key.Modulus, C);
}

void RSAPublicOperation(const TRSAPublicKey& Key, const HugeWord& X, HugeWord& M) {
    HugeWordPowerMod(X, Key.Exponent, Key.Modulus, M);
}
