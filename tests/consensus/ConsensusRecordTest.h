// Shared checks of the consensus record tests.
#pragma once

#include <gtest/gtest.h>

#include "AppCore/ByteIO.h"

// Every proper prefix of a valid byte form, each in an array of exactly its
// length (so the sanitizer catches a read past it), reads as the cleared
// record.
template <class T, class Read>
void ExpectEveryTruncationCleared(const TBytes& full, Read read) {
    for (size_t n = 0; n < full.size(); ++n) {
        const TBytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_TRUE(read(prefix) == T{}) << "prefix of " << n << " of " << full.size() << " bytes";
    }
}

inline TBytes Bytes(std::initializer_list<int> values) {
    TBytes b;
    for (int v : values) b.push_back(static_cast<uint8_t>(v));
    return b;
}

#include "AppCore/CryptoCore/RSAKeys.h"
#include "consensus/Keys.h"

// Two fixed 512-bit key pairs made once per test program.
inline const TPrivKey& TestPrivKey(int which) {
    static const TPrivKey keys[2] = {[] {
                                         TPrivKey k;
                                         RSANewPrivateKey(512, k.PrivKey);
                                         return k;
                                     }(),
                                     [] {
                                         TPrivKey k;
                                         RSANewPrivateKey(512, k.PrivKey);
                                         return k;
                                     }()};
    return keys[which];
}
inline TPubKey2 TestPubKey(int which) {
    TPubKey2 p;
    p.GetPbK(TestPrivKey(which).PrivKey);
    return p;
}
