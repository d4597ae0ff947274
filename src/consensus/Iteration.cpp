/*
 * Measures an iteration record, writes it to bytes and reads it back. Size and the sizes of the
 * two id lists are derived values, so CheckSize refreshes them before the record is written or
 * printed; both methods therefore change the object. An empty record gives no bytes, and
 * unreadable bytes give an empty record.
 */
#include "consensus/Iteration.h"

int32_t TIteration::Len() const {
    return 48 + static_cast<int32_t>(HashCurrentBlock.Len() + HashFirstBlock.Len() + HashLastBlock.Len()) +
           ListIDValOnline.Len() + ListIDValOn.Len() + Sign.Len();
}

void TIteration::CheckSize() {
    // With 100 bytes of hashes, lists and signature, Len() is 148 and Size 144.
    Size = static_cast<uint32_t>(Len() - 4);
    ListIDValOnline.CheckSize();
    ListIDValOn.CheckSize();
}

TBytes TIteration::ToBytes() {
    if (IsEmpty()) return {};
    CheckSize();
    return WriteFields(*this, static_cast<size_t>(Len()));
}

TIteration TIteration::FromBytes(TByteView AData) {
    TIteration it;
    if (AData.size() < static_cast<size_t>(MinLen)) return it;
    ByteReader r(AData);
    r.Get(it);
    // A failed read may have filled some fields, so a fresh record is returned instead of the
    // partial one.
    if (!r.Ok()) return {};
    return it;
}

std::string TIteration::ToString() {
    CheckSize();
    return "{Size: " + std::to_string(Size) + "; ID: " + UInt64ToStr(ID) + "; TXCount: " + std::to_string(TXCount) +
           "; IDCurrentBlock: " + UInt64ToStr(IDCurrentBlock) + "; IDFirstBlock: " + UInt64ToStr(IDFirstBlock) +
           "; IDLastBlock: " + UInt64ToStr(IDLastBlock) + "; HashCurrentBlock: " + HashCurrentBlock.ToString() +
           "; HashFirstBlock: " + HashFirstBlock.ToString() + "; HashLastBlock: " + HashLastBlock.ToString() +
           "; ListIDValOn: " + ListIDValOn.ToString() + "; Sign: " + Sign.ToString() + "}";
}
