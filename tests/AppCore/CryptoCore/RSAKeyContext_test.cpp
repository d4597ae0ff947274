// The key contexts: the private-key operation against values the earlier
// implementation gave, signatures checked by OpenSSL and OpenSSL's raw
// private-key blocks checked by the contexts, refusals, and a context that
// keeps its key once made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppCore/CryptoCore/RSAKeyBytes.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "AppCore/CryptoCore/RSAKeys.h"
#include "AppCore/CryptoCore/RSAOperations.h"
#include "AppCore/Types.h"
#include "HexNumber.h"
#include "SeedVector.h"
#include "support/OpenSslRsa.h"

namespace {

// Prime pairs (p, q) of three keys: 511, 506 and 511 bits.
const char* kPrimes[3][2] = {
    {"e2b59896b2061ecc65d464fd29e78b06a72ed5081755c6de88b409c8a3a16d93",
     "671076cb007e07127168fcfb23e0709e82c2c4ba57459cec81feaf2bce99106f"},
    {"ce3accd9ac1e2e57b06bd9e3ecddcd83e519682a44a10028e9fbbd6a0eb11b29",
     "2be78d4f96634a289a62d09ca05478622bee7aa0043dd3930059f69b73f5047"},
    {"fdd8442e2a7680578fdd7238bc89a5ddd1cd19129d694219cb99175f45857629",
     "50bc9037cad37dce65d7a5c503c7abd19da6585c3b28e1d8c19866f1218f5c17"},
};

// x and x^d mod n as the earlier implementation computed them, per key: 0, 1,
// 2, n - 1, an encoded block, and a value with many leading zero bytes.
const char* kPowers[3][6][2] = {
    {
        {"0",
         "0"},
        {"1",
         "1"},
        {"2",
         "227539f9153bb1a7edb814f2f3b3ef25497b415dae173173bea7f337f065906a9e684c22d058c2e6adb46a0e8ba9746eebadff8166f57459b6e9c5a96b36e239"},
        {"5b45a4f1a5d0a7f88d570f90555afcbc3dce2f2bc84283baaed94ddc03228130c8955dd0dd867805272133c6b134996ffa7822e0f549ccf674215e90d0b2b2bc",
         "5b45a4f1a5d0a7f88d570f90555afcbc3dce2f2bc84283baaed94ddc03228130c8955dd0dd867805272133c6b134996ffa7822e0f549ccf674215e90d0b2b2bc"},
        {"209111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e900a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf",
         "51dad9d75743d9cf22444f9dc403fbfda72bed5b17e5c7a50a19c7e86ab2ab34323e5561cd3f6893130692f32528eec2d2dd13876390c8658dec54521d294f18"},
        {"ff00000000000000000000000000000000000000000000000000000000000000000000000000000001",
         "4f8059f917e160c010924f3b9960875a687a4497e04812ebe199c7273d435da8bb0c4c3345161e58f37abb22e18b1080e4b157090b9ddd4549899ee75d38ab30"},
    },
    {
        {"0",
         "0"},
        {"1",
         "1"},
        {"2",
         "91237e37af2fef2e383853fca546a0648c7f3d59daf9c97fc6acc33803bc39bcf08306eefa7079c511f06eb0f5d675d92f99ade6134a5e7fdbc59036d4a4f6"},
        {"235e694de872ec7fc0660e87f9704ec338913d755011e7208ae23d4e8b3deb9ba7594227a19e3d755437928c7435a364fbcef51d05ddd203bec7fd269b2585e",
         "235e694de872ec7fc0660e87f9704ec338913d755011e7208ae23d4e8b3deb9ba7594227a19e3d755437928c7435a364fbcef51d05ddd203bec7fd269b2585e"},
        {"209111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e900a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf",
         "14b9b0bc71c8846fb6317ee090c0cf393599f1259c0097d47f5730645be1f23aa4196aa20929ffd7187a2b2404f8103752a5f63a6cd29fa4d0b331e24a5e9d9"},
        {"ff00000000000000000000000000000000000000000000000000000000000000000000000000000001",
         "2000ba02dc809892910fdcd182ec64622325e0d08e91a87333a644e4e3ebdd5847b01aa86e11a365a7503408b1d49a42a3513f2c70b256ecf7195edbfa4e4e7"},
    },
    {
        {"0",
         "0"},
        {"1",
         "1"},
        {"2",
         "546e54c4193e82706ff02b6193382f7f47791e4aaf62af6aabe447ef09b9f2902e47e63929ffd88af83b840dfa14c3b87e19bda527316d68ee5888da1b49299"},
        {"500e8f21781b30bb46c5bec835c36dda1ada10a9053da8bc9e91b5a196c0025bd935aa7a3b9f8a6d4aaa03b703ce8f545b26e1ca752543525665f2ec7f5b59ae",
         "500e8f21781b30bb46c5bec835c36dda1ada10a9053da8bc9e91b5a196c0025bd935aa7a3b9f8a6d4aaa03b703ce8f545b26e1ca752543525665f2ec7f5b59ae"},
        {"209111921293139414951596169717981899199a1a9b1b9c1c9d1d9e1e900a0a1a2a3a4a5a6a7a8a9aaabacadaeafb0b1b2b3b4b5b6b7b8b9babbbcbdbebf",
         "34db9963a7957b50d4075bacb8414f6546206d5068ffc916270313300e72657d88908850d77fa6ef5a2da922223b84551dc70fce4aa6c26a072efdd45136ddec"},
        {"ff00000000000000000000000000000000000000000000000000000000000000000000000000000001",
         "b1483fe5d28a07effa2210c5a3fe12377df03a62e31ae81a9d25cf957b9c2928b054c1548641996ad6f45a583d829bdd77a7104caf6c02ace4c8eeb2458ace"},
    },
};

TRSAPrivateKey KeyOf(const char* p, const char* q) {
    TRSAPrivateKey key;
    key.Prime1 = Hex(p);
    key.Prime2 = Hex(q);
    RSAKeyFromPrimes(512, key);
    return key;
}

TRSAPublicKey PublicOf(const TRSAPrivateKey& key) {
    TRSAPublicKey pub;
    RSAPublicKeyFromPrivate(key, pub);
    return pub;
}

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ERSA& e) {
        return e.what();
    }
    return "";
}

TBytes BigEndian(const HugeWord& x) {
    TBytes b(64, 0);
    for (size_t j = 0; j < 64 && j / 4 < static_cast<size_t>(x.Used); ++j)
        b[63 - j] = static_cast<uint8_t>(x.Data[j / 4] >> (8 * (j % 4)));
    return b;
}

HugeWord FromBigEndian(const std::vector<uint8_t>& b) {
    HugeWord x, d;
    for (uint8_t c : b) {
        HugeWordShl(x, 8);
        HugeWordAssignWord32(d, c);
        HugeWordAdd(x, d);
    }
    return x;
}

TEST(RSAKeyContext, PrivateOperationGivesTheEarlierValues) {
    for (int k = 0; k < 3; ++k) {
        const TRSAPrivateKey key = KeyOf(kPrimes[k][0], kPrimes[k][1]);
        const TRSAPrivateKeyContext ctx(key);
        EXPECT_TRUE(ctx.UsesCrt());
        const TRSAPublicKeyContext pub(PublicOf(key));
        for (const auto& row : kPowers[k]) {
            SCOPED_TRACE(std::to_string(k) + " " + row[0]);
            HugeWord c, m;
            ctx.PrivateOperation(Hex(row[0]), c);
            EXPECT_EQ(ToHex(c), row[1]);
            pub.PublicOperation(c, m);
            EXPECT_EQ(ToHex(m), row[0]);
        }
    }
}

// Keys whose primes give no CRT form (none stored, a product other than the
// modulus) or give one whose results fail their check (numbers that are no
// primes) still give x^d mod n.
TEST(RSAKeyContext, EveryKeyFormGivesThePlainPower) {
    const TRSAPrivateKey full = KeyOf(kPrimes[0][0], kPrimes[0][1]);
    TRSAPrivateKey noPrimes;
    noPrimes.KeySize = 512;
    noPrimes.Modulus = full.Modulus;
    noPrimes.Exponent = full.Exponent;
    noPrimes.PublicExponent = full.PublicExponent;
    TRSAPrivateKey wrongPrime = KeyOf(kPrimes[0][0], kPrimes[0][1]);
    wrongPrime.Prime2 = Hex(kPrimes[1][1]);
    TRSAPrivateKey notPrimes;
    RSAPrivateKeyFromBytes(Hex0xToBytes(seedvector::kPrivateKeyHex), notPrimes);
    const struct {
        const char* name;
        const TRSAPrivateKey& key;
        bool crt;
    } cases[] = {{"no primes", noPrimes, false}, {"wrong prime", wrongPrime, false}, {"no primes at all", notPrimes, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TRSAPrivateKeyContext ctx(c.key);
        EXPECT_EQ(ctx.UsesCrt(), c.crt);
        for (const char* x : {"0", "1", "2", "1234567890abcdef1234567890abcdef", kPowers[0][4][0]}) {
            HugeWord X = Hex(x), got, want;
            HugeWordMod(X, c.key.Modulus, X);
            ctx.PrivateOperation(X, got);
            HugeWordPowerMod(X, c.key.Exponent, c.key.Modulus, want);
            EXPECT_EQ(ToHex(got), ToHex(want)) << x;
        }
    }
}

// Keys of other sizes take the records' path, whose CRT form is made per
// operation for primes of one to eight limbs: it gives x^d mod n, also for a
// private exponent whose results fail their check (d + 2).
TEST(RSAKeyContext, OtherKeySizesGiveThePlainPower) {
    for (int32_t size : {128, 192, 384, 768, 1024}) {
        SCOPED_TRACE(size);
        TRSAPrivateKey key;
        ASSERT_TRUE(RSANewPrivateKey(size, key));
        for (int plusTwo = 0; plusTwo < 2; ++plusTwo) {
            if (plusTwo) HugeWordAdd(key.Exponent, Hex("2"));
            const TRSAPrivateKeyContext ctx(key);
            EXPECT_FALSE(ctx.UsesCrt());
            for (const char* x : {"0", "1", "2", "1234567890abcdef1234567890abcdef", kPowers[0][4][0]}) {
                HugeWord X = Hex(x), got, want;
                HugeWordMod(X, key.Modulus, X);
                ctx.PrivateOperation(X, got);
                HugeWordPowerMod(X, key.Exponent, key.Modulus, want);
                EXPECT_EQ(ToHex(got), ToHex(want)) << plusTwo << " " << x;
            }
        }
        RSAPrivateKeyFree(key);
    }
}

// Our signatures decode under OpenSSL's raw public-key operation to the
// block-type-2 encoding of the message; OpenSSL's raw private-key operation
// over such a block decodes under our context to the message.
TEST(RSAKeyContext, SignaturesAgreeWithOpenSsl) {
    std::vector<TBytes> messages = {TBytes{}, TBytes(32, 0x00), TBytes(53, 0xFF)};
    TBytes hash(32);
    for (size_t i = 0; i < hash.size(); ++i) hash[i] = static_cast<uint8_t>(i < 3 ? 0 : 0xA0 + i);
    messages.push_back(hash);  // leading zero bytes
    for (int k = 0; k < 3; ++k) {
        const TRSAPrivateKey key = KeyOf(kPrimes[k][0], kPrimes[k][1]);
        if (HugeWordBitLength(key.Modulus) < 498) continue;  // too short for a block
        SCOPED_TRACE(k);
        TOpenSslRsa ossl(key);
        ASSERT_TRUE(ossl.Ok());
        const TRSAPrivateKeyContext signer(key);
        const TRSAPublicKeyContext checker(PublicOf(key));
        for (const TBytes& m : messages) {
            SCOPED_TRACE(m.size());
            const TBytes sig = signer.Encrypt(m);
            ASSERT_EQ(sig.size(), 64u);
            const std::vector<uint8_t> em = ossl.RawPublic(sig);
            ASSERT_EQ(em.size(), 64u);
            EXPECT_EQ(em[0], 0x00);
            EXPECT_EQ(em[1], 0x02);
            const size_t filler = 64 - 3 - m.size();
            EXPECT_EQ(std::count(em.begin() + 2, em.begin() + 2 + static_cast<ptrdiff_t>(filler), uint8_t(0)), 0);
            EXPECT_EQ(em[2 + filler], 0x00);
            EXPECT_TRUE(std::equal(m.begin(), m.end(), em.end() - static_cast<ptrdiff_t>(m.size())));
            EXPECT_EQ(checker.Decrypt(sig), m);

            std::vector<uint8_t> block(64, 0x5A);
            block[0] = 0x00;
            block[1] = 0x02;
            block[63 - m.size()] = 0x00;
            std::copy(m.begin(), m.end(), block.end() - static_cast<ptrdiff_t>(m.size()));
            const std::vector<uint8_t> theirs = ossl.RawPrivate(block);
            ASSERT_EQ(theirs.size(), 64u);
            EXPECT_EQ(checker.Decrypt(theirs), m);
            // The same block through our private-key operation gives OpenSSL's bytes.
            HugeWord c;
            signer.PrivateOperation(FromBigEndian(block), c);
            EXPECT_EQ(BigEndian(c), TBytes(theirs.begin(), theirs.end()));
        }
    }
}

TEST(RSAKeyContext, WrongSignaturesAreRefused) {
    const TRSAPrivateKey key = KeyOf(kPrimes[0][0], kPrimes[0][1]);
    const TRSAPrivateKey other = KeyOf(kPrimes[2][0], kPrimes[2][1]);
    const TRSAPublicKeyContext pub(PublicOf(key));
    TBytes hash(32, 0x33);
    const TBytes sig = TRSAPrivateKeyContext(key).Encrypt(hash);
    ASSERT_EQ(pub.Decrypt(sig), hash);
    for (size_t bit : {0u, 100u, 511u}) {
        TBytes bad = sig;
        bad[63 - bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
        TBytes out;
        const std::string err = ErrorOf([&] { out = pub.Decrypt(bad); });
        EXPECT_TRUE(err == "Invalid RSA message" || (err.empty() && out != hash)) << bit << " " << err;
    }
    const TBytes foreign = TRSAPrivateKeyContext(other).Encrypt(hash);
    TBytes out;
    const std::string err = ErrorOf([&] { out = pub.Decrypt(foreign); });
    EXPECT_TRUE(err == "Invalid RSA message" || (err.empty() && out != hash)) << err;
    HugeWord nPlus(key.Modulus), one;
    HugeWordAssignOne(one);
    EXPECT_EQ(ErrorOf([&] { pub.Decrypt(BigEndian(key.Modulus)); }), "Invalid RSA message");
    HugeWordAdd(nPlus, one);
    EXPECT_EQ(ErrorOf([&] { pub.Decrypt(BigEndian(nPlus)); }), "Invalid RSA message");
    EXPECT_EQ(ErrorOf([&] { pub.Decrypt(TBytes(63, 1)); }), "Invalid RSA buffer size");
    EXPECT_EQ(ErrorOf([&] { pub.Decrypt(TBytes(64, 0)); }), "Invalid RSA message");
    std::array<uint8_t, 16> small{};
    EXPECT_EQ(ErrorOf([&] { pub.DecryptMessage(sig, small); }), "Invalid RSA buffer size");
    EXPECT_EQ(ErrorOf([&] { TRSAPublicKeyContext().Decrypt(sig); }), "Invalid RSA key size");
    EXPECT_EQ(ErrorOf([&] { TRSAPrivateKeyContext().Encrypt(hash); }), "Invalid RSA key size");
}

// The context reads the key once: the bytes it came from may change or go
// away, and copies of it check on any thread.
TEST(RSAKeyContext, MadeOncePerKey) {
    const TRSAPrivateKey key = KeyOf(kPrimes[0][0], kPrimes[0][1]);
    const TRSAPrivateKey other = KeyOf(kPrimes[2][0], kPrimes[2][1]);
    TBytes bytes = RSAPublicKeyToBytes(PublicOf(key));
    const TRSAPublicKeyContext ctx = TRSAPublicKeyContext::FromBytes(bytes);
    bytes = RSAPublicKeyToBytes(PublicOf(other));
    const TBytes hash(32, 0x44);
    const TBytes sig = TRSAPrivateKeyContext::FromBytes(RSAPrivateKeyToBytes(key)).Encrypt(hash);
    EXPECT_EQ(ctx.Decrypt(sig), hash);
    TBytes out;
    const std::string err = ErrorOf([&] { out = TRSAPublicKeyContext::FromBytes(bytes).Decrypt(sig); });
    EXPECT_TRUE(err == "Invalid RSA message" || (err.empty() && out != hash)) << err;

    std::vector<TRSAPublicKeyContext> copies(4, ctx);
    std::vector<std::thread> threads;
    std::vector<int> good(copies.size(), 0);
    for (size_t t = 0; t < copies.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) good[t] += copies[t].Decrypt(sig) == hash;
        });
    for (auto& th : threads) th.join();
    for (int g : good) EXPECT_EQ(g, 50);

    // Bytes that do not read as a key raise their reading error at each use;
    // too few bytes are no key; no bytes the empty context.
    TBytes broken = RSAPublicKeyToBytes(PublicOf(key));
    broken[4] = 0xFF;
    const TRSAPublicKeyContext bad = TRSAPublicKeyContext::FromBytes(broken);
    EXPECT_EQ(ErrorOf([&] { bad.Decrypt(sig); }), "Invalid key bytes");
    EXPECT_EQ(ErrorOf([&] { bad.Decrypt(sig); }), "Invalid key bytes");
    EXPECT_EQ(ErrorOf([&] { TRSAPublicKeyContext::FromBytes(TBytes(15, 1)).Decrypt(sig); }), "Invalid RSA key size");
    EXPECT_TRUE(TRSAPublicKeyContext::FromBytes({}).IsEmpty());
    EXPECT_FALSE(ctx.IsEmpty());
}

}  // namespace
