/*
 * Enciphers and deciphers a copy of the data in blocks of up to 32 bytes, under a key and table
 * derived once per call from the password. Each pass masks the block, rotates it and masks it
 * again; the low byte of the block's offset is added into the masks. Deciphering takes the passes
 * in reverse order and undoes the steps of each one backwards. Both directions must find the same
 * rotation, which works because it depends on the sum of the bytes, and moving bytes around leaves
 * their sum unchanged.
 */
#include "AppCore/CryptoCore/FileCipher.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "AppCore/CryptoCore/SecureBytes.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Logs.h"

namespace {

constexpr size_t n = 32;
constexpr int kPasses = 4;

// The key and the table derived from one password; wiped when it goes away.
struct TCipherKey {
    std::array<uint8_t, n> K{};
    std::array<std::array<uint8_t, n>, n> T{};

    explicit TCipherKey(std::string_view password) {
        const TByteView P(reinterpret_cast<const uint8_t*>(password.data()), password.size());
        // The HMAC key is the digest of the password as 64 lower-case hex digits.
        TDigest digest = Sha256Digest(P);
        static const char* hex = "0123456789abcdef";
        std::array<uint8_t, 2 * n> X{};
        for (size_t i = 0; i < n; ++i) {
            X[2 * i] = static_cast<uint8_t>(hex[digest[i] >> 4]);
            X[2 * i + 1] = static_cast<uint8_t>(hex[digest[i] & 15]);
        }
        K = HmacSha256(TByteView(X.data(), X.size()), P);
        OPENSSL_cleanse(digest.data(), digest.size());
        OPENSSL_cleanse(X.data(), X.size());

        // A key byte that is a multiple of 32 is mixed with its remainder by its 1-based position:
        // 64 at i = 4 gives 64 ^ (64 % 5) = 68. A zero byte stays zero.
        for (size_t i = 0; i < n; ++i)
            T[0][i] = (K[i] % n != 0) ? K[i] : static_cast<uint8_t>(K[i] ^ (K[i] % (i + 1)));
        size_t b = RowSum(0) % n;
        // Each row is the row before it, rotated by j and XORed with one key byte. The sum of the
        // finished row picks the key byte for the next, so rows must be built in order.
        for (size_t j = 1; j < n; ++j) {
            uint8_t c = K[(j + b) % n];
            // XOR with zero would leave the new row a mere rotation of the last one.
            if (c == 0) c = 1;
            for (size_t k = 0; k < n; ++k) T[j][k] = static_cast<uint8_t>(T[j - 1][(k + j) % n] ^ c);
            b = RowSum(j) % n;
        }
    }
    ~TCipherKey() {
        OPENSSL_cleanse(K.data(), K.size());
        OPENSSL_cleanse(T.data(), sizeof T);
    }
    TCipherKey(const TCipherKey&) = delete;
    TCipherKey& operator=(const TCipherKey&) = delete;

    size_t RowSum(size_t j) const {
        size_t sum = 0;
        for (uint8_t v : T[j]) sum += v;
        return sum;
    }

    // The rotation of pass i for a block of s > 1 bytes whose bytes sum to sum.
    size_t Rotation(size_t sum, size_t s, int i) const {
        // A block of one byte would divide by zero here, so Block handles that length itself. With
        // sum = 100, s = 32 and i = 1, e is 100 % 31 + 1 = 8; e can exceed s - 1, hence the later
        // e % s.
        const size_t e = sum % (s - 1) + static_cast<size_t>(i);
        size_t r = K[e % s] % s;
        if (r == 0) r = e % s;
        return r;
    }

    // One block of s bytes at offset off, enciphered (forward) or deciphered, in place.
    void Block(uint8_t* B, size_t s, uint64_t off, bool forward) const {
        const uint8_t a = static_cast<uint8_t>(off % 256);
        // A single byte cannot be rotated, so it is only XORed with diagonal table entries, and
        // the same XORs restore it.
        if (s == 1) {
            for (int step = 0; step < kPasses; ++step) {
                const int i = forward ? step : kPasses - 1 - step;
                B[0] ^= T[i][i];
            }
            return;
        }
        // A full block starts at a multiple of 32 and so uses row 0 here and row i as inner; a
        // shorter last block can use others, such as row 4 for 20 bytes at offset 64.
        const auto& outer = T[off % s];
        std::array<uint8_t, n> tmp{};
        for (int step = 0; step < kPasses; ++step) {
            const int i = forward ? step : kPasses - 1 - step;
            const auto& inner = T[(off + static_cast<uint64_t>(i)) % s];
            size_t sum = 0;
            if (forward) {
                for (size_t p = 0; p < s; ++p) {
                    B[p] ^= static_cast<uint8_t>(inner[(off + p) % s] + a);
                    sum += B[p];
                }
                // The sum is taken between the first mask and the rotation. Deciphering reaches
                // the same bytes, in rotated order, once it has removed the outer mask.
                const size_t r = Rotation(sum, s, i);
                for (size_t p = 0; p < s; ++p) tmp[(p + r) % s] = B[p];
                for (size_t p = 0; p < s; ++p) B[p] = static_cast<uint8_t>(tmp[p] ^ static_cast<uint8_t>(outer[(off + p) % s] + a));
            } else {
                for (size_t p = 0; p < s; ++p) {
                    B[p] ^= static_cast<uint8_t>(outer[(off + p) % s] + a);
                    sum += B[p];
                }
                const size_t r = Rotation(sum, s, i);
                // Reads from where the forward pass wrote: with s = 4 and r = 1, byte 0 went to
                // place 1 and comes back from there.
                for (size_t p = 0; p < s; ++p) tmp[p] = B[(p + r) % s];
                for (size_t p = 0; p < s; ++p) B[p] = static_cast<uint8_t>(tmp[p] ^ static_cast<uint8_t>(inner[(off + p) % s] + a));
            }
        }
        OPENSSL_cleanse(tmp.data(), tmp.size());
    }
};

TBytes Transform(TByteView Data, std::string_view Password, bool forward, const char* procName) {
    // The buffer holds clear bytes (the input when enciphering, the result
    // when deciphering); a failure half-way wipes it before it goes.
    TBytes out;
    try {
        out.assign(Data.begin(), Data.end());
        if (out.empty()) return out;
        const TCipherKey key(Password);
        for (uint64_t off = 0; off < out.size(); off += n) {
            // 70 bytes give blocks of 32, 32 and 6.
            const size_t s = static_cast<size_t>(std::min<uint64_t>(n, out.size() - off));
            key.Block(out.data() + off, s, off, forward);
        }
        return out;
    } catch (const std::exception& e) {
        TSecureBytes::Wipe(out);
        CryptoCoreLog.DoError(procName, std::string("procedureError ") + e.what());
    } catch (...) {
        TSecureBytes::Wipe(out);
        CryptoCoreLog.DoError(procName, "procedureError unknown failure");
    }
    return {};
}

}  // namespace

TBytes EncryptData(TByteView Data, std::string_view Password) {
    return Transform(Data, Password, true, "EncryptData: ");
}

TBytes DecryptData(TByteView Data, std::string_view Password) {
    return Transform(Data, Password, false, "DecryptData: ");
}
