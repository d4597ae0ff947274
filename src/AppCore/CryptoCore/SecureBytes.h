// Clear secret bytes (private-key records, deciphered wallet records,
// passwords) that are wiped when they go away.
#pragma once

#include <openssl/crypto.h>

#include <utility>

#include "AppCore/ByteIO.h"

class TSecureBytes {
public:
    TSecureBytes() = default;
    // Takes the buffer over; move it in, since a copied-from buffer stays
    // behind unwiped.
    explicit TSecureBytes(TBytes&& bytes) noexcept : FBytes(std::move(bytes)) {}
    TSecureBytes(const TSecureBytes&) = delete;
    TSecureBytes& operator=(const TSecureBytes&) = delete;
    ~TSecureBytes() { Wipe(FBytes); }

    // The bytes, to be read or filled in place; never resized, so that no
    // reallocation leaves an unwiped copy behind.
    TBytes& Bytes() noexcept { return FBytes; }
    TByteView View() const noexcept { return FBytes; }

    // Zeroes the bytes in a way the compiler cannot drop.
    static void Wipe(TBytes& bytes) noexcept {
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }

private:
    TBytes FBytes;
};
