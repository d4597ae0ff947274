// Speed of the RSA-512 operations and of the 512-bit modular power beneath
// them, beside OpenSSL's RSA on the same key (n, e = 3, d, p, q and the CRT
// exponents), and of SHA-256 over a block image.
#include <benchmark/benchmark.h>
#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "support/OpenSslRsa.h"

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

// Signing with the key read once into its context.
void BM_Rsa_Sign512(benchmark::State& state) {
    const TRSAPrivateKeyContext key(BenchKey());
    for (auto _ : state) benchmark::DoNotOptimize(key.Encrypt(kHash));
}
BENCHMARK(BM_Rsa_Sign512);

// Signing through the facade: the 424 key bytes read for every signature.
void BM_Rsa_Sign512FromBytes(benchmark::State& state) {
    const TBytes key = RSAPrivateKeyToBytes(BenchKey());
    for (auto _ : state) benchmark::DoNotOptimize(RSAEncrypt(key, kHash));
}
BENCHMARK(BM_Rsa_Sign512FromBytes);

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

TBytes BenchPublicKey() {
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(BenchKey(), pub);
    return RSAPublicKeyToBytes(pub);
}

// Checking with the key read once into its context.
void BM_Rsa_Verify512(benchmark::State& state) {
    const TRSAPublicKeyContext key = RSAPublicKeyContext(BenchPublicKey());
    const TBytes sig = RSAPrivateEncrypt(BenchKey(), kHash);
    for (auto _ : state) benchmark::DoNotOptimize(RSADecrypt(key, sig));
}
BENCHMARK(BM_Rsa_Verify512);

// Checking through the facade: the 96 key bytes read for every check.
void BM_Rsa_Verify512FromBytes(benchmark::State& state) {
    const TBytes key = BenchPublicKey();
    const TBytes sig = RSAPrivateEncrypt(BenchKey(), kHash);
    for (auto _ : state) benchmark::DoNotOptimize(RSADecrypt(key, sig));
}
BENCHMARK(BM_Rsa_Verify512FromBytes);

// OpenSSL's RSA object of the bench key, with contexts for signing and
// checking with the PKCS #1 v1.5 encoding; its Montgomery forms are made on
// the first use and kept, as a caller that keeps the object has them.
struct TOsslKey {
    TOpenSslRsa rsa{BenchKey()};
    EVP_PKEY_CTX* sign = nullptr;
    EVP_PKEY_CTX* verify = nullptr;
    TOsslKey() {
        sign = EVP_PKEY_CTX_new(rsa.Key(), nullptr);
        EVP_PKEY_sign_init(sign);
        EVP_PKEY_CTX_set_rsa_padding(sign, RSA_PKCS1_PADDING);
        verify = EVP_PKEY_CTX_new(rsa.Key(), nullptr);
        EVP_PKEY_verify_recover_init(verify);
        EVP_PKEY_CTX_set_rsa_padding(verify, RSA_PKCS1_PADDING);
    }
    ~TOsslKey() {
        EVP_PKEY_CTX_free(sign);
        EVP_PKEY_CTX_free(verify);
    }
};

const TOsslKey& OsslKey() {
    static const TOsslKey key;
    return key;
}

// OpenSSL signs the 32 bytes with the PKCS #1 v1.5 encoding (the same shape
// of work: one encoding and one private-key operation per signature).
void BM_Rsa_Sign512OpenSSL(benchmark::State& state) {
    const TOsslKey& k = OsslKey();
    uint8_t sig[64];
    for (auto _ : state) {
        size_t len = sizeof sig;
        if (EVP_PKEY_sign(k.sign, sig, &len, kHash.data(), kHash.size()) != 1) state.SkipWithError("sign");
        benchmark::DoNotOptimize(sig);
    }
}
BENCHMARK(BM_Rsa_Sign512OpenSSL);

void BM_Rsa_Verify512OpenSSL(benchmark::State& state) {
    const TOsslKey& k = OsslKey();
    uint8_t sig[64], out[64];
    size_t sigLen = sizeof sig;
    EVP_PKEY_sign(k.sign, sig, &sigLen, kHash.data(), kHash.size());
    for (auto _ : state) {
        size_t len = sizeof out;
        if (EVP_PKEY_verify_recover(k.verify, out, &len, sig, sigLen) != 1 || len != 32) state.SkipWithError("verify");
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Rsa_Verify512OpenSSL);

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

// One 226-byte block image.
void BM_Sha256_Block(benchmark::State& state) {
    TBytes block(226);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state) benchmark::DoNotOptimize(Sha256Digest(TByteView(block)));
}
BENCHMARK(BM_Sha256_Block);

}  // namespace
