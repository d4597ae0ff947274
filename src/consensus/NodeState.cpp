/*
 * Fills, reads and prints the state a validator announces. SetState stamps the time and stores the
 * length in Size; ToBytes writes Size as it stands, so replacing the hash afterwards leaves the
 * old length.
 */
#include "consensus/NodeState.h"

namespace consensus {

void TNodeState::Clear() {
    Size = 26;
    IDNode = 0;
    Enable = false;
    IDLastBlock = 0;
    HashLastBlock.Clear();
}

void TNodeState::SetState(uint64_t AIDNode, bool AEnable, uint64_t AIDLastBlock, const THash32& AHashLastBlock) {
    Clear();
    IDNode = AIDNode;
    Enable = AEnable;
    IDLastBlock = AIDLastBlock;
    HashLastBlock = AHashLastBlock;
    UnixTime = TUnixTime::Now().Data;
    // Comes last because Len depends on the hash: a 33-byte hash form gives 27 + 33 - 2 = 58.
    Size = static_cast<uint16_t>(Len() - 2);
}

TNodeState TNodeState::FromBytes(TByteView AData) {
    TNodeState n;
    if (AData.size() < static_cast<size_t>(MinLen)) return n;
    ByteReader r(AData);
    r.Get(n);
    if (!r.Ok()) return {};
    return n;
}

std::string TNodeState::ToString() const {
    return "{ NodeState: {IDNode: " + UInt64ToStr(IDNode) + ", " + "Enable: " + (Enable ? "True" : "False") + ", " +
           "IDLastBlock: " + UInt64ToStr(IDLastBlock) + ", " + "UnixTime: " + std::to_string(UnixTime) + ", " +
           "HashLastBlock: " + HashLastBlock.ToString() + "}}";
}

}  // namespace consensus
