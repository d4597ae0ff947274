// TNodeInf: a validator's signed description of itself (id, the address it
// accepts connections at, its time stamp and iteration).
//
// Byte form: ID (8), NetAddr (6), TimeStamp (8, the double), IDIteration (8),
// then the signature block over those first 30 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "consensus/Keys.h"
#include "consensus/NetAddr.h"
#include "consensus/RecordIO.h"
#include "consensus/Sign.h"

struct TNodeInf {
    static constexpr size_t SignedLen = 30;

    uint64_t ID = 0;  // account id
    TNetAddr NetAddr;
    double TimeStamp = 0;  // days since 1899-12-30, local time
    uint64_t IDIteration = 0;
    double TimeReceive = 0;  // in memory only
    TSign Sign;

    // Signs the first 30 bytes of the byte form as they are (no hash).
    void SetSign(uint64_t AIDKey, const TPrivKey& APrK);
    // Sign.CheckSign over the first 30 bytes: an unsigned record passes only
    // with an empty key.
    bool CheckSign(const TPubKey2& APbK) const;

    void Clear() { *this = {}; }
    bool IsEmpty() const { return *this == TNodeInf{}; }
    static TNodeInf Empty() { return {}; }
    int32_t Len() const { return static_cast<int32_t>(SignedLen) + Sign.Len(); }
    bool IsLocalHost() const { return NetAddr.IsLocalHost(); }

    TBytes ToBytes() const { return WriteFields(*this, static_cast<size_t>(Len())); }
    // The cleared record when the input ends inside a field or the signature
    // block, or the block is malformed; bytes after the block are not read.
    static TNodeInf FromBytes(TByteView AData);
    // "ID: 0012 NetAddr: 1.2.3.4:5000 TimeStamp: dd.mm.yy hh:nn:ss.zzz
    // IDIteration: 7", then " Sign: " and its text when signed.
    std::string ToString() const;
    std::string ToLiteString() const;

    template <class S>
    void SignedFields(S& s) {
        DoubleField stamp{TimeStamp};
        s(ID, NetAddr, stamp, IDIteration);
    }
    template <class S>
    void Fields(S& s) {
        SignedFields(s);
        s(Sign);
    }
    // ID, NetAddr, TimeStamp (exactly) and Sign; not IDIteration or TimeReceive.
    friend bool operator==(const TNodeInf& a, const TNodeInf& b) {
        return a.ID == b.ID && a.NetAddr == b.NetAddr && a.TimeStamp == b.TimeStamp && a.Sign == b.Sign;
    }
};

// "dd.mm.yy hh:nn:ss.zzz" of a wire date-time.
std::string WireDateTimeText(double AValue);
