/*
 * Collects one transaction block per node and hashes them once all are in. Init makes a slot for
 * each listed node, Add fills the slots and counts them, and FullData joins their contents. Slot
 * order, not arrival order, decides both the hash and the joined bytes.
 */
#include "consensus/TXData.h"

#include <algorithm>

#include "AppCore/CryptoCore/Sha256.h"
#include "consensus/WireDateTime.h"

void TTXData::SetData(uint64_t AIDNode, uint64_t AIDIter, TByteView ATX) {
    Clear();
    IDNode = AIDNode;
    IDIter = AIDIter;
    TX.assign(ATX.begin(), ATX.end());
}

void TArrayTXData::Init(uint64_t AIDNode, uint64_t AIDIter, const THash32& ACurrentHash,
                        const TArrayOfUInt64& AIDNodeList) {
    Clear();
    IDNode = AIDNode;
    IDIter = AIDIter;
    CurrentHash = ACurrentHash;
    TimeStamp = WireNow();
    // A list whose Count exceeds its ids gives a slot per id it holds.
    const size_t n = std::min<size_t>(AIDNodeList.Count, AIDNodeList.Data.size());
    CntNode = static_cast<int32_t>(n);
    // Needed because Clear keeps CntCheck; an old count would upset the comparison in Add.
    CntCheck = 0;
    Data.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Data[i].IDNode = AIDNodeList.Data[i];
        Data[i].IDIter = AIDIter;
    }
}

int32_t TArrayTXData::Add(const TTXData& ATXData) {
    int32_t result = -1;
    const auto slot = std::find_if(Data.begin(), Data.end(),
                                   [&](const TTXData& s) { return s.IDNode == ATXData.IDNode; });
    if (slot != Data.end()) {
        if (slot->IDIter == ATXData.IDIter) {
            // The slot's own flag outlives the overwrite, so a repeated block replaces the data
            // without being counted twice.
            const bool check = slot->Check;
            *slot = ATXData;
            slot->Check = check;
        }
        if (!slot->Check) {
            slot->Check = true;
            ++CntCheck;
        }
        result = static_cast<int32_t>(slot - Data.begin());
    }
    // Hash stays empty until every slot is counted. For slots 7 and 9 it covers CurrentHash, then
    // the TX of 7, then that of 9, even if 9 came first.
    Hash.Clear();
    if (CntCheck == CntNode) {
        Sha256Stream sha;
        sha.Update(CurrentHash.ToBytes());
        for (const TTXData& s : Data) sha.Update(s.TX);
        const TDigest digest = sha.Final();
        Hash.Size = static_cast<uint8_t>(digest.size());
        Hash.Data.assign(digest.begin(), digest.end());
    }
    return result;
}

TBytes TArrayTXData::FullData() const {
    size_t total = 0;
    for (const TTXData& s : Data) total += s.TX.size();
    TBytes all;
    all.reserve(total);
    for (const TTXData& s : Data) all.insert(all.end(), s.TX.begin(), s.TX.end());
    return all;
}

void TArrayTXData::Clear() {
    const int32_t keep = CntCheck;
    *this = TArrayTXData{};
    CntCheck = keep;
}
