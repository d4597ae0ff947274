#include "AppCore/CryptoCore/FileCipher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

TBytes Pattern(size_t n, uint8_t seed) {
    TBytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + 37 * i + (i >> 3));
    return b;
}

// Round trip, length kept and the same output for the same input, at the block
// edges and at the size of a wallet record, for the empty password too.
TEST(FileCipher, RoundTripKeepsLengthAndIsDeterministic) {
    for (const std::string password : {"", "p", "correct horse", "\xD0\x9F\xD0\xB0\xD1\x80"}) {
        for (size_t len : {0, 1, 2, 31, 32, 33, 64, 520}) {
            SCOPED_TRACE(password + " / " + std::to_string(len));
            const TBytes data = Pattern(len, 7);
            const TBytes enc = EncryptData(data, password);
            ASSERT_EQ(enc.size(), len);
            // (A two-byte block comes out unchanged under half of all passwords.)
            if (len >= 3) {
                EXPECT_NE(enc, data);
            }
            EXPECT_EQ(EncryptData(data, password), enc);
            EXPECT_EQ(DecryptData(enc, password), data);
        }
    }
}

TEST(FileCipher, WrongPasswordGivesOtherBytesOfTheSameLength) {
    for (size_t len : {1, 3, 32, 33, 520}) {
        SCOPED_TRACE(len);
        const TBytes data = Pattern(len, 200);
        const TBytes enc = EncryptData(data, "right");
        // Decrypting under other passwords never fails and never gives the data.
        for (const char* wrong : {"wrong", "Right", "", "right "}) {
            const TBytes dec = DecryptData(enc, wrong);
            ASSERT_EQ(dec.size(), len);
            EXPECT_NE(dec, data) << wrong;
        }
        EXPECT_NE(EncryptData(data, "other"), enc);
    }
}

// Blocks are independent: changing one byte changes only its own block.
TEST(FileCipher, OneChangedByteChangesOnlyItsBlock) {
    const TBytes data = Pattern(100, 1);  // blocks 0-31, 32-63, 64-95 and 96-99
    const TBytes enc = EncryptData(data, "pw");
    for (size_t pos : {0, 40, 97}) {
        TBytes changed = data;
        changed[pos] ^= 0x5A;
        const TBytes enc2 = EncryptData(changed, "pw");
        const size_t first = pos / 32 * 32, last = std::min<size_t>(first + 32, data.size());
        for (size_t i = 0; i < data.size(); ++i) {
            if (i < first || i >= last) {
                EXPECT_EQ(enc2[i], enc[i]) << pos << " " << i;
            }
        }
        EXPECT_NE(TBytes(enc2.begin() + first, enc2.begin() + last), TBytes(enc.begin() + first, enc.begin() + last));
    }
}

}  // namespace
