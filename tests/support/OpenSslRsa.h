// An OpenSSL RSA key made of one of our private-key records (n, e, d, p, q,
// the CRT exponents and q^-1 mod p), with the raw private- and public-key
// operations on k-byte blocks (no padding), for tests and benchmarks that
// set our RSA beside OpenSSL's.
#pragma once

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstdint>
#include <vector>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"

class TOpenSslRsa {
public:
    explicit TOpenSslRsa(const TRSAPrivateKey& key) {
        const bool pFirst = HugeWordCompare(key.Prime1, key.Prime2) > 0;
        const HugeWord& p = pFirst ? key.Prime1 : key.Prime2;
        const HugeWord& q = pFirst ? key.Prime2 : key.Prime1;
        HugeWord p1(p), q1(q), dp, dq, qinv;
        HugeWordSubtractWord32(p1, 1);
        HugeWordSubtractWord32(q1, 1);
        HugeWordMod(key.Exponent, p1, dp);
        HugeWordMod(key.Exponent, q1, dq);
        HugeWordInverseMod(q, p, qinv);
        const HugeWord* values[] = {&key.Modulus, &key.PublicExponent, &key.Exponent, &p, &q, &dp, &dq, &qinv};
        const char* names[] = {OSSL_PKEY_PARAM_RSA_N,         OSSL_PKEY_PARAM_RSA_E,
                               OSSL_PKEY_PARAM_RSA_D,         OSSL_PKEY_PARAM_RSA_FACTOR1,
                               OSSL_PKEY_PARAM_RSA_FACTOR2,   OSSL_PKEY_PARAM_RSA_EXPONENT1,
                               OSSL_PKEY_PARAM_RSA_EXPONENT2, OSSL_PKEY_PARAM_RSA_COEFFICIENT1};
        OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
        std::vector<BIGNUM*> bns;
        for (int i = 0; i < 8; ++i) {
            bns.push_back(ToBn(*values[i]));
            OSSL_PARAM_BLD_push_BN(bld, names[i], bns.back());
        }
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(bld);
        EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY_fromdata_init(from);
        EVP_PKEY_fromdata(from, &pkey_, EVP_PKEY_KEYPAIR, params);
        EVP_PKEY_CTX_free(from);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(bld);
        for (BIGNUM* b : bns) BN_clear_free(b);
        k_ = static_cast<size_t>(key.KeySize / 8);
    }
    ~TOpenSslRsa() {
        EVP_PKEY_CTX_free(raw_sign_);
        EVP_PKEY_CTX_free(raw_recover_);
        EVP_PKEY_free(pkey_);
    }
    TOpenSslRsa(const TOpenSslRsa&) = delete;
    TOpenSslRsa& operator=(const TOpenSslRsa&) = delete;

    bool Ok() const { return pkey_ != nullptr; }
    EVP_PKEY* Key() const { return pkey_; }

    // block^d mod n as k bytes; empty on failure.
    std::vector<uint8_t> RawPrivate(const std::vector<uint8_t>& block) { return Raw(raw_sign_, true, block); }
    // block^e mod n as k bytes; empty on failure.
    std::vector<uint8_t> RawPublic(const std::vector<uint8_t>& block) { return Raw(raw_recover_, false, block); }

private:
    static BIGNUM* ToBn(const HugeWord& v) {
        std::vector<uint8_t> le;
        for (uint32_t limb : v.Limbs())
            for (int b = 0; b < 4; ++b) le.push_back(static_cast<uint8_t>(limb >> (8 * b)));
        return BN_lebin2bn(le.data(), static_cast<int>(le.size()), nullptr);
    }
    std::vector<uint8_t> Raw(EVP_PKEY_CTX*& ctx, bool sign, const std::vector<uint8_t>& block) {
        if (!ctx) {
            ctx = EVP_PKEY_CTX_new(pkey_, nullptr);
            if ((sign ? EVP_PKEY_sign_init(ctx) : EVP_PKEY_verify_recover_init(ctx)) != 1 ||
                EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) != 1)
                return {};
        }
        std::vector<uint8_t> out(k_);
        size_t len = out.size();
        const int rc = sign ? EVP_PKEY_sign(ctx, out.data(), &len, block.data(), block.size())
                            : EVP_PKEY_verify_recover(ctx, out.data(), &len, block.data(), block.size());
        if (rc != 1) return {};
        out.resize(len);
        return out;
    }

    EVP_PKEY* pkey_ = nullptr;
    EVP_PKEY_CTX* raw_sign_ = nullptr;
    EVP_PKEY_CTX* raw_recover_ = nullptr;
    size_t k_ = 0;
};
