// Speed of the RSA-512 operations and of the 512-bit modular power beneath
// them, beside OpenSSL's RSA on the same key (n, e = 3, d, p, q and the CRT
// exponents), and of SHA-256 over a block image.
#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <memory>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/Sha256.h"

namespace {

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

// OpenSSL's RSA object of the bench key: its Montgomery forms are made on the
// first use and kept, as a caller that keeps the object has them.
struct TOsslKey {
    EVP_PKEY* pkey = nullptr;
    EVP_PKEY_CTX* sign = nullptr;
    EVP_PKEY_CTX* verify = nullptr;
    ~TOsslKey() {
        EVP_PKEY_CTX_free(sign);
        EVP_PKEY_CTX_free(verify);
        EVP_PKEY_free(pkey);
    }
};

BIGNUM* ToBn(const HugeWord& v) {
    TBytes le;
    for (uint32_t limb : v.Limbs())
        for (int b = 0; b < 4; ++b) le.push_back(static_cast<uint8_t>(limb >> (8 * b)));
    return BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr);
}

const TOsslKey& OsslKey() {
    static const std::unique_ptr<TOsslKey> key = [] {
        auto k = std::make_unique<TOsslKey>();
        const TRSAPrivateKey& r = BenchKey();
        HugeWord qinv;
        HugeWordInverseMod(r.Prime2, r.Prime1, qinv);
        BIGNUM* bn[] = {ToBn(r.Modulus),  ToBn(r.PublicExponent), ToBn(r.Exponent), ToBn(r.Prime1),
                        ToBn(r.Prime2),   ToBn(r.Exponent1),      ToBn(r.Exponent2), ToBn(qinv)};
        OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
        const char* names[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,         OSSL_PKEY_PARAM_RSA_D,
                               OSSL_PKEY_PARAM_RSA_FACTOR1,   OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                               OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
        for (int i = 0; i < 8; ++i) OSSL_PARAM_BLD_push_BN(bld, names[i], bn[i]);
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY_fromdata_init(from);
        EVP_PKEY_fromdata(from, &k->pkey, EVP_PKEY_KEYPAIR, params);
        EVP_PKEY_CTX_free(from);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        for (BIGNUM* b : bn) BN_clear_free(b);
        k->sign = EVP_PKEY_CTX_new(k->pkey, nullptr);
        EVP_PKEY_sign_init(k->sign);
        EVP_PKEY_CTX_set_rsa_padding(k->sign, RSA_PKCS1_PADDING);
        k->verify = EVP_PKEY_CTX_new(k->pkey, nullptr);
        EVP_PKEY_verify_recover_init(k->verify);
        EVP_PKEY_CTX_set_rsa_padding(k->verify, RSA_PKCS1_PADDING);
        return k;
    }();
    return *key;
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
BENCHMARK(BM_Rsa_KeyGen512)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

void BM_BigInt_PowMod512(benchmark::State& state) {
    const TRSAPrivateKey& key = BenchKey();
    HugeWord base(key.Prime1), r;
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
