/*
 * Converts a batch header to bytes and back. Both directions list the fields in the same order, so
 * a change to one needs the same change in the other. Errors caught on either path go to DoError,
 * which calls the handler the header carries or, without one, throws out of the conversion.
 */
#include "facade/BuferHeader.h"

#include <stdexcept>

void TBuferHeader::Clear() {
    Size = 0;
    TimeStamp.Clear();
    CountBlocksMain = 0;
    IDIntervalBegin = 0;
    IDIntervalEnd = 0;
    BuferSize = 0;
    BuferHash.Clear();
}

bool TBuferHeader::IsEmpty() const {
    return BuferSize == 0 && CountBlocksMain == 0 && IDIntervalBegin == 0 && IDIntervalEnd == 0 &&
           BuferHash.IsEmpty();
}

TBytes TBuferHeader::ToBytes() const {
    try {
        ByteWriter w(Len());
        // The size field leaves out its own two bytes: with a 32-byte digest Len() is 38 + 33 =
        // 71, so 69 is written. The member Size is neither read nor updated here.
        w(static_cast<uint16_t>(Len() - 2), TimeStamp, CountBlocksMain, IDIntervalBegin, IDIntervalEnd, BuferSize,
          BuferHash);
        return w.Take();
    } catch (const std::exception& e) {
        DoError("TBuferHeader.Implicit(AData: TBuferHeader)", e);
        return {};
    }
}

TBuferHeader TBuferHeader::FromBytes(TByteView AData, const TEventError& AEventError) {
    TBuferHeader h;
    // Set before any reading, so that DoError finds the handler; Clear leaves it in place.
    h.EventError = AEventError;
    try {
        if (AData.size() < MinLen()) return h;
        ByteReader r(AData);
        r(h.Size, h.TimeStamp, h.CountBlocksMain, h.IDIntervalBegin, h.IDIntervalEnd, h.BuferSize);
        // The byte after the fixed fields is the digest's length. With 0 or more than 32 the
        // digest is skipped, but the fixed fields already read are still returned.
        const uint8_t hashSize = AData[FixedSize];
        if (hashSize >= 1 && hashSize <= 32) {
            r.Get(h.BuferHash);
            // A digest that runs past the data: no header at all.
            if (!r.Ok()) h.Clear();
        }
    } catch (const std::exception& e) {
        h.Clear();
        h.DoError("TBuferHeader.Implicit(AData: TBytes)", e);
    }
    return h;
}

std::string TBuferHeader::ToString() const {
    if (IsEmpty()) return "{is Empty}";
    return "{Size: " + std::to_string(Size) + "; TimeStamp: " + TimeStamp.ToString() +
           "; CountBlocksMain: " + UInt64ToStr(CountBlocksMain) + "; IDIntervalBegin: " + UInt64ToStr(IDIntervalBegin) +
           "; IDIntervalEnd: " + UInt64ToStr(IDIntervalEnd) + "; BuferSize: " + std::to_string(BuferSize) +
           "; BuferHash: " + BuferHash.ToString() + "}";
}

bool operator==(const TBuferHeader& A, const TBuferHeader& B) {
    return A.BuferSize == B.BuferSize && A.CountBlocksMain == B.CountBlocksMain &&
           A.IDIntervalBegin == B.IDIntervalBegin && A.IDIntervalEnd == B.IDIntervalEnd && A.BuferHash == B.BuferHash;
}

void TBuferHeader::DoError(const std::string& ANameProc, const std::exception& AError) const {
    if (!EventError) throw std::runtime_error(AError.what());
    try {
        EventError(nullptr, ANameProc, AError);
    } catch (...) {
    }
}
