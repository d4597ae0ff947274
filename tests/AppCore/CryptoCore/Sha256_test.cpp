// SHA-256 and HMAC-SHA-256 against known values and OpenSSL's one-shot
// digest, on one thread and on several at once.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <string>
#include <thread>
#include <vector>

#include "AppCore/CryptoCore/Sha256.h"

namespace {

std::string HexOf(const TDigest& d) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : d) {
        s.push_back(digits[b >> 4]);
        s.push_back(digits[b & 15]);
    }
    return s;
}

TBytes Block(size_t n, uint8_t seed) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
    return b;
}

TDigest OneShot(const TBytes& b) {
    TDigest d{};
    SHA256(b.data(), b.size(), d.data());
    return d;
}

TEST(Sha256, KnownValues) {
    EXPECT_EQ(HexOf(Sha256Digest(std::string_view(""))),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(HexOf(Sha256Digest(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string key = "Jefe", data = "what do ya want for nothing?";
    EXPECT_EQ(HexOf(HmacSha256(TByteView(reinterpret_cast<const uint8_t*>(key.data()), key.size()),
                               TByteView(reinterpret_cast<const uint8_t*>(data.data()), data.size()))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    for (size_t n : {0u, 55u, 56u, 64u, 226u, 1000u}) {
        const TBytes b = Block(n, 3);
        EXPECT_EQ(Sha256Digest(b), OneShot(b)) << n;
        Sha256Stream s;
        s.Update(TByteView(b).first(n / 2));
        s.Update(TByteView(b).subspan(n / 2));
        EXPECT_EQ(s.Final(), OneShot(b)) << n;
    }
}

TEST(Sha256, ThreadsHashAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> good(6, 0);
    for (size_t t = 0; t < good.size(); ++t)
        threads.emplace_back([&good, t] {
            for (int i = 0; i < 200; ++i) {
                const TBytes b = Block(226, static_cast<uint8_t>(t + i));
                good[t] += Sha256Digest(b) == OneShot(b);
            }
        });
    for (auto& th : threads) th.join();
    for (int g : good) EXPECT_EQ(g, 200);
}

}  // namespace
