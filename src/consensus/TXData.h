// The orator's collection of the pending transactions that each enabled
// validator sends for an iteration; once every slot is filled it yields one
// SHA-256 digest over all of them. No lock: the engine guards it.
#pragma once

#include <cstdint>
#include <vector>

#include "AppCore/ByteIO.h"
#include "consensus/ArrayOfUInt64.h"
#include "consensus/ConsensusValues.h"
#include "consensus/Sign.h"

struct TTXData {
    uint64_t IDNode = 0;
    uint64_t IDIter = 0;
    int32_t CntTX = 0;  // not set by the node
    TBytes TX;          // the validator's transactions as it sent them
    bool Check = false;  // the slot has been filled

    // Clear, then the node, the iteration and a copy of the bytes.
    void SetData(uint64_t AIDNode, uint64_t AIDIter, TByteView ATX);
    void Clear() { *this = {}; }
    static TTXData Empty() { return {}; }
};

struct TArrayTXData {
    uint64_t IDNode = 0;  // the collecting node
    uint64_t IDIter = 0;
    int32_t CntNode = 0;
    int32_t CntCheck = 0;  // kept by Clear until the next Init
    double TimeStamp = 0;  // local time the collection started
    THash32 CurrentHash;   // digested in front of the transactions
    std::vector<TTXData> Data;
    THash32 Hash;  // set once every slot is filled, else empty
    TSign Sign;

    // Clear; one slot per id of the list, in list order, for iteration AIDIter.
    void Init(uint64_t AIDNode, uint64_t AIDIter, const THash32& ACurrentHash, const TArrayOfUInt64& AIDNodeList);
    // The index of the first slot of ATXData.IDNode, or -1. A slot of the same
    // iteration takes the data; any matching slot counts as filled once. Then
    // Hash := SHA-256 of CurrentHash's byte form and FullData when every slot
    // is filled, else empty.
    int32_t Add(const TTXData& ATXData);
    // The transaction bytes of all slots in slot order.
    TBytes FullData() const;
    void Clear();
    static TTXData Empty() { return {}; }
};
