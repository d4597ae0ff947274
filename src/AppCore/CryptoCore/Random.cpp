#include "AppCore/CryptoCore/Random.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

#include "AppCore/CryptoCore/RSAError.h"
#include "AppCore/CryptoCore/TestRandom.h"

namespace {

// Random bytes drawn from the operating system in blocks; Bytes[Pos, Size) are
// not yet handed out, everything before Pos is already zero again.
struct TRandomBuffer {
    static constexpr size_t Size = 512;
    uint8_t Bytes[Size];
    size_t Pos = Size;

    ~TRandomBuffer() { OPENSSL_cleanse(Bytes, Size); }

    // n must not exceed 512, as one refill holds no more.
    void Take(uint8_t* out, size_t n) {
        if (Size - Pos < n) {
            if (RAND_bytes(Bytes, static_cast<int>(Size)) != 1) {
                // Marks the pool as used up, so the next call tries a new refill instead of
                // handing out what the failed one left.
                Pos = Size;
                throw ERSA("RSA random source failed");
            }
            Pos = 0;
        }
        std::memcpy(out, Bytes + Pos, n);
        OPENSSL_cleanse(Bytes + Pos, n);
        Pos += n;
    }
};

thread_local TRandomBuffer Buffer;

#ifdef TEVRO_TEST_HOOKS
// The thread's test source while one lives (test builds only).
thread_local TScopedTestRandom* TestSource = nullptr;
#endif

}  // namespace

#ifdef TEVRO_TEST_HOOKS
TScopedTestRandom::TScopedTestRandom(uint64_t Seed) : FState(Seed), FOuter(TestSource) { TestSource = this; }

TScopedTestRandom::~TScopedTestRandom() { TestSource = FOuter; }

uint32_t TScopedTestRandom::Next() {
    // splitmix64
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}
#endif

uint32_t RandomWord32() {
#ifdef TEVRO_TEST_HOOKS
    if (TestSource) return TestSource->Next();
#endif
    uint8_t b[4];
    Buffer.Take(b, 4);
    uint32_t w = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    OPENSSL_cleanse(b, sizeof b);
    return w;
}

uint32_t RandomBelow(int32_t N) {
    if (N <= 1) return 0;
    return RandomWord32() % static_cast<uint32_t>(N);
}

uint8_t RandomByte() {
    uint32_t w = RandomWord32();
    return static_cast<uint8_t>(w ^ (w >> 8) ^ (w >> 16) ^ (w >> 24));
}

uint8_t RandomNonZeroByte() {
    for (;;) {
        uint8_t b = RandomByte();
        if (b != 0) return b;
    }
}
