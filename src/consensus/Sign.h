// TSign: an RSA signature with the id of the key that made it.
//
// Byte form: Size (2 bytes; 0 for no signature, else 10 + signature bytes);
// when Size is not 0, IDKey (8), KeySize (2) and the Size - 10 signature
// bytes. A 512-bit signature is 76 bytes with Size 74.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "AppCore/ByteIO.h"
#include "consensus/Keys.h"
#include "consensus/RecordIO.h"

struct TSign {
    uint16_t Size = 0;
    uint64_t IDKey = 0;    // the signer's account id, under which verifiers find its key
    uint16_t KeySize = 0;  // bits
    TBytes Data;

    // Signs AData with the private-key operation; raises what the RSA
    // operation raises (a message too long, a key that cannot sign).
    void SetSign(TByteView AData, uint64_t AIDKey, const TPrivKey& APrivateKey);
    // With an empty signature or an empty key: true exactly when both are
    // empty. Otherwise true when the key opens the signature to exactly AData.
    // IDKey and KeySize take no part. Never raises.
    bool CheckSign(TByteView AData, const TPubKey2& APubKey) const;

    void Clear() { *this = {}; }
    bool IsEmpty() const { return *this == TSign{}; }
    static TSign Empty() { return {}; }
    int32_t Len() const { return int32_t{Size} + 2; }
    static constexpr int32_t MinLen = 2;

    TBytes ToBytes() const { return WriteFields(*this, static_cast<size_t>(Len())); }
    // The empty signature for input shorter than 2 bytes, Size 0, or input
    // shorter than 2 + Size; Malformed set (and the empty signature) for a
    // Size of 1 to 9, which cannot hold the key id and size.
    static TSign FromBytes(TByteView AData, bool& AMalformed);
    // BytesToHexStr of the byte form ("0x0" when empty).
    std::string ToString() const;

    // Inside a larger record the block is read whole: one that runs past the
    // input or has a Size of 1 to 9 fails the reader.
    template <class S>
    void Fields(S& s) {
        s(Size);
        if (Size == 0) return;
        if (Size < 10) {
            if constexpr (std::is_same_v<S, ByteReader>) s.Fail();
            return;
        }
        const uint16_t bytes = static_cast<uint16_t>(Size - 10);
        auto data = Counted(Data, bytes);
        s(IDKey, KeySize, data);
    }
    friend bool operator==(const TSign&, const TSign&) = default;
};
