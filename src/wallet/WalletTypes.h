// A wallet (a "cryptocontainer" in the node's texts): one RSA-512 key pair in
// a fixed 520-byte record, which is also the plaintext of a wallet file.
#pragma once

#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

struct TWallet {
    static constexpr size_t Size = 520;

    TPublicKey PubKey;   // 96 bytes, offset 0
    TPrivateKey PrivKey; // 424 bytes, offset 96

    template <class S>
    void Fields(S& s) { s(PubKey, PrivKey); }

    // A new key pair. A key that cannot be made leaves zero bytes (the failure
    // is in the crypto log).
    static TWallet Create();

    // The account address: SHA-256 of the 96 public-key bytes. Its text form,
    // Base58, names the wallet everywhere.
    THash GetAddress() const;

    // The 47 seed words of the private key, each preceded by one blank.
    std::string GetWords() const;
    // True for 47 words, each one non-empty and in the word list after
    // trimming, whose check bits match.
    static bool CheckWords(const TStrings& Data);
    // Rebuilds the key pair from seed words separated by single blanks; false
    // (record unchanged) when the words are rejected or give no key.
    bool SetWords(std::string_view AArgs);

    // The 520 raw bytes.
    TBytes ToBytes() const;
    // Copies exactly 520 bytes; any other length leaves the record unchanged
    // and gives false.
    bool FromBytes(TByteView Bytes);

    // True when the private key signs a probe digest and the public key
    // checks that signature: the pair holds together and can sign.
    bool KeyPairSigns() const;

    // All zero: no wallet.
    bool IsEmpty() const { return PubKey.IsEmpty() && PrivKey.IsEmpty(); }
    void Clear() {
        PubKey.Clear();
        PrivKey.Clear();
    }
    friend bool operator==(const TWallet& a, const TWallet& b) {
        return a.PubKey == b.PubKey && a.PrivKey == b.PrivKey;
    }

    // The wallet bytes joined with other bytes, in operand order.
    friend TBytes operator+(const TWallet& w, TByteView b);
    friend TBytes operator+(TByteView b, const TWallet& w);
};
static_assert(sizeof(TWallet) == TWallet::Size, "TWallet is stored as 520 packed bytes");
