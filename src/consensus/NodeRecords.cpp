/*
 * Fills, stores and reads back the statement of an approved batch. SetData expects a cleared
 * record, ToBytes and FromBytes carry the stored fields, and IsEmpty tells a statement from what
 * FromBytes returns for refused input. FSize is a marker, not the length of the byte form, which
 * is 35 bytes whatever FSize holds.
 */
#include "consensus/NodeRecords.h"

void TDataInsteadHash::Clear() {
    FSize = 0;
    FVersion = 2;
    FTimeStamp.Clear();
    FIDAccount = UINT64_MAX;
    FIDChain = 255;
    FIDBegin = 0;
    FIDEnd = 0;
    FHash32.Clear();
}

TDataInsteadHash TDataInsteadHash::Empty() {
    TDataInsteadHash r;
    r.Clear();
    return r;
}

bool TDataInsteadHash::IsEmpty() const {
    if (FSize == 0 || FSize > Len()) return true;
    // The cleared fields under any FSize: what the reader gives for a size
    // it refuses (28 included, which is not beyond a cleared record's Len).
    TDataInsteadHash cleared = Empty();
    cleared.FSize = FSize;
    return *this == cleared;
}

size_t TDataInsteadHash::Len() const {
    switch (FVersion) {
        case 1: return ByteSize;
        case 2: return 8 + FHash32.Len() + 19;
        default: return 2;
    }
}

void TDataInsteadHash::SetData(uint64_t AIDAccount, uint8_t AIDChain, uint64_t AIDBegin, uint64_t AIDEnd) {
    // Must come before the version changes. After Clear the version is 2 and Len is 8 + 1 + 19 =
    // 28, so FSize becomes 27, which FromBytes accepts. On a record already at version 1, Len is
    // 35 and FSize would be 34, which FromBytes refuses.
    FSize = static_cast<uint8_t>(Len() - 1);
    FVersion = 1;
    FTimeStamp = TUnixTime::Now();
    FIDAccount = AIDAccount;
    FIDChain = AIDChain;
    FIDBegin = AIDBegin;
    FIDEnd = AIDEnd;
}

TBytes TDataInsteadHash::ToBytes() const {
    ByteWriter w(ByteSize);
    w.Put(*this);
    return w.Take();
}

TDataInsteadHash TDataInsteadHash::FromBytes(TByteView AData) {
    TDataInsteadHash r;
    r.Clear();
    if (AData.size() < ByteSize) return r;
    if (AData[0] == 0 || AData[0] >= 28) {
        r.FSize = AData[0];
        return r;
    }
    ByteReader rd(AData.first(ByteSize));
    rd.Get(r);
    return r;
}

bool operator==(const TDataInsteadHash& A, const TDataInsteadHash& B) {
    // FIDBlock and FHash32 are left out because they are not stored, so a record read back equals
    // the one written.
    return A.FSize == B.FSize && A.FVersion == B.FVersion && A.FTimeStamp == B.FTimeStamp &&
           A.FIDAccount == B.FIDAccount && A.FIDChain == B.FIDChain && A.FIDBegin == B.FIDBegin &&
           A.FIDEnd == B.FIDEnd;
}

std::string TDataInsteadHash::ToString() const {
    return "Size: " + std::to_string(FSize) + " Version: " + std::to_string(FVersion) +
           " TimeStamp: " + FTimeStamp.ToString() + " IDAccount: " + UInt64ToStr(FIDAccount) +
           " IDChain: " + std::to_string(FIDChain) + " IDBegin: " + UInt64ToStr(FIDBegin) +
           " IDEnd: " + UInt64ToStr(FIDEnd);
}
