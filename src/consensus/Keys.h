// The consensus key records: TPrivKey, a validator's private key, and
// TPubKey2, a public key in its serialised byte form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"
#include "AppCore/CryptoCore/RSAKeys.h"

// Holds a secret: its byte and text forms are the private key in clear and
// never go to a log, the console or an error text.
struct TPrivKey {
    TRSAPrivateKey PrivKey;

    TPrivKey() = default;
    TPrivKey(const TPrivKey&) = default;
    TPrivKey& operator=(const TPrivKey&) = default;
    ~TPrivKey() { RSAPrivateKeyFree(PrivKey); }

    // The serialised key; a failure leaves the key empty.
    static TPrivKey FromBytes(TByteView AData);
    // Hex text of the serialised key; a failure leaves the key empty.
    static TPrivKey FromString(std::string_view AText);
    // The serialised key (424 bytes for 512 bits); empty when it cannot be.
    TBytes ToBytes() const;
    // "0x" and the hex of ToBytes.
    std::string ToString() const;
    int32_t Len() const;

    // Key size 0 and every number released.
    void Clear() { RSAPrivateKeyFree(PrivKey); }
    bool IsEmpty() const { return PrivKey.KeySize == 0; }
    static TPrivKey Empty() { return {}; }

    // Equal when the byte forms are.
    friend bool operator==(const TPrivKey& a, const TPrivKey& b);
};

struct TPubKey2 {
    TBytes Data;  // the serialised public key, 96 bytes for 512 bits

    static TPubKey2 FromBytes(TByteView AData) { return TPubKey2{TBytes(AData.begin(), AData.end())}; }
    static TPubKey2 FromString(std::string_view AText);
    // The serialised form of a key; empty when it cannot be serialised.
    static TPubKey2 FromPbK(const TRSAPublicKey& AKey);
    // Clears the record and stores the public key of the private key.
    void GetPbK(const TRSAPrivateKey& APrivateKey);
    // The in-memory key; the empty key when Data does not read as one.
    TRSAPublicKey ToPbK() const;

    const TBytes& ToBytes() const { return Data; }
    std::string ToString() const;
    int32_t Len() const { return static_cast<int32_t>(Data.size()); }

    void Clear() { Data.clear(); }
    bool IsEmpty() const { return Data.empty(); }
    static TPubKey2 Empty() { return {}; }
    friend bool operator==(const TPubKey2&, const TPubKey2&) = default;
};
