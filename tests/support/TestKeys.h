// A new RSA key pair of 512 bits (small, so that tests make them fast) in the
// engine's forms and in the wallet's and chain's.
#pragma once

#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/Types.h"

struct TestKeys {
    TPrivKey PrK;
    TPubKey2 PbK;
    TPrivateKey Private;  // the wallet's form
    TPublicKey Public;    // the chain's form
};

inline TestKeys NewKeys() {
    TestKeys k;
    RSAGenerateKey(512, k.PrK.PrivKey);
    k.PbK.GetPbK(k.PrK.PrivKey);
    k.Private = TPrivateKey::FromBytes(k.PrK.ToBytes());
    k.Public = TPublicKey::FromBytes(k.PbK.ToBytes());
    return k;
}
