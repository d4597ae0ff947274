// Speed of the RSA-512 operations and of the 512-bit modular power beneath them.
#include <benchmark/benchmark.h>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"

namespace {

// The key is made on the first call and shared by the benchmarks; they fetch it before their
// loops, so its generation is not timed.
const TRSAPrivateKey& BenchKey() {
    static TRSAPrivateKey key = [] {
        TRSAPrivateKey k;
        RSAGenerateKey(512, k);
        return k;
    }();
    return key;
}

const TBytes kHash(32, 0x5A);

void BM_Rsa_Sign512(benchmark::State& state) {
    const TRSAPrivateKey& key = BenchKey();
    for (auto _ : state) benchmark::DoNotOptimize(RSAPrivateEncrypt(key, kHash));
}
BENCHMARK(BM_Rsa_Sign512);

// Signing with a key read from its stored form for signing: no primes, so the
// private exponent is used directly.
void BM_Rsa_Sign512NoPrimes(benchmark::State& state) {
    // Same modulus and exponents as in BM_Rsa_Sign512, so the difference between the two figures
    // is the cost of working without the primes.
    TRSAPrivateKey key;
    key.KeySize = 512;
    key.Modulus = BenchKey().Modulus;
    key.Exponent = BenchKey().Exponent;
    key.PublicExponent = BenchKey().PublicExponent;
    for (auto _ : state) benchmark::DoNotOptimize(RSAPrivateEncrypt(key, kHash));
}
BENCHMARK(BM_Rsa_Sign512NoPrimes);

void BM_Rsa_Verify512(benchmark::State& state) {
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(BenchKey(), pub);
    // Signed once before the loop, so only the public operation is timed.
    const TBytes sig = RSAPrivateEncrypt(BenchKey(), kHash);
    for (auto _ : state) benchmark::DoNotOptimize(RSAPublicDecrypt(pub, sig));
}
BENCHMARK(BM_Rsa_Verify512);

void BM_Rsa_KeyGen512(benchmark::State& state) {
    for (auto _ : state) {
        TRSAPrivateKey key;
        RSAGenerateKey(512, key);
        benchmark::DoNotOptimize(key.Modulus.Data);
    }
}
// The search for primes tries a varying number of candidates, so single times differ widely;
// fifteen repetitions are reported as aggregates only.
BENCHMARK(BM_Rsa_KeyGen512)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_BigInt_PowMod512(benchmark::State& state) {
    const TRSAPrivateKey& key = BenchKey();
    HugeWord base(key.Prime1), r;
    // The product of the primes is the modulus itself; shifted right by 3 it is about an eighth of
    // it, a base of nearly full length that is still below the modulus.
    HugeWordMultiply(base, base, key.Prime2);
    HugeWordShr(base, 3);
    for (auto _ : state) {
        HugeWordPowerMod(base, key.Exponent, key.Modulus, r);
        benchmark::DoNotOptimize(r.Data);
    }
}
BENCHMARK(BM_BigInt_PowMod512);

}  // namespace
