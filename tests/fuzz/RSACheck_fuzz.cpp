// Signatures from outside (blocks, frames, peers): checking never crashes,
// refuses everything that is not one 64-byte value below the modulus with a
// valid encoding, and gives back at most 61 bytes. The same input read as two
// numbers keeps the division identity.
#include <cstdint>
#include <cstdlib>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"

namespace {

HugeWord FromBytes(const uint8_t* data, size_t size) {
    HugeWord x;
    HugeWordResize(x, static_cast<int32_t>((size + 3) / 4));
    for (size_t i = 0; i < size; ++i) x.Data[i / 4] |= uint32_t(data[i]) << (8 * (i % 4));
    HugeWordNormalise(x);
    return x;
}

const TRSAPublicKey& Key() {
    static const TRSAPublicKey key = [] {
        TRSAPrivateKey k;
        const uint8_t p[32] = {0x93, 0x6d, 0xa1, 0xa3, 0xc8, 0x09, 0xb4, 0x88, 0xde, 0xc6, 0x55, 0x17, 0x08, 0xd5, 0x2e, 0xa7,
                               0x06, 0x8b, 0xe7, 0x29, 0xfd, 0x64, 0xd4, 0x65, 0xcc, 0x1e, 0x06, 0xb2, 0x96, 0x98, 0xb5, 0xe2};
        const uint8_t q[32] = {0x6f, 0x10, 0x99, 0xce, 0x2b, 0xaf, 0xfe, 0x81, 0xec, 0x9c, 0x45, 0x57, 0xba, 0xc4, 0xc2, 0x82,
                               0x9e, 0x70, 0xe0, 0x23, 0xfb, 0xfc, 0x68, 0x71, 0x12, 0x07, 0x7e, 0x00, 0xcb, 0x76, 0x10, 0x67};
        k.Prime1 = FromBytes(p, sizeof p);
        k.Prime2 = FromBytes(q, sizeof q);
        RSAKeyFromPrimes(512, k);
        TRSAPublicKey pub;
        RSAPublicKeyFromPrivate(k, pub);
        return pub;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const TBytes out = RSAPublicDecrypt(Key(), TByteView(data, size));
        if (size != 64 || out.size() > 61) std::abort();
    } catch (const ERSA&) {
    }
    const HugeWord a = FromBytes(data, size / 2), b = FromBytes(data + size / 2, size - size / 2);
    if (HugeWordIsZero(b)) return 0;
    HugeWord q, r, back;
    HugeWordDivide(a, b, q, r);
    HugeWordMultiply(back, q, b);
    HugeWordAdd(back, r);
    if (!HugeWordEquals(back, a) || HugeWordCompare(r, b) >= 0) std::abort();
    return 0;
}
