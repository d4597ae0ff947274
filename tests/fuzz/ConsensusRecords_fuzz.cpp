// The record readers of the consensus payloads: none raises or reads past its
// input, and whatever one reads is written back to bytes that read the same.
#include <cstdint>
#include <cstdlib>

#include "consensus/ArrayOfUInt64.h"
#include "consensus/ConsensusValues.h"
#include "consensus/Iteration.h"
#include "consensus/Keys.h"
#include "consensus/NetAddr.h"
#include "consensus/NodeInf.h"
#include "consensus/NodeRecords.h"
#include "consensus/NodeState.h"
#include "consensus/Sign.h"
#include "consensus/Text.h"

namespace {

// read, write, read, write: both writes give the same bytes.
template <class T, class Read, class Write>
void RoundTrip(TByteView in, Read read, Write write) {
    T first = read(in);
    const TBytes once = write(first);
    T second = read(once);
    if (write(second) != once) std::abort();
}

template <class T>
TBytes Written(T& record) {
    return record.ToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TByteView in(data, size);
    RoundTrip<TArrayOfUInt64>(in, TArrayOfUInt64::FromBytes, Written<TArrayOfUInt64>);
    RoundTrip<TText>(in, TText::FromBytes, Written<TText>);
    RoundTrip<TNetAddr>(in, TNetAddr::FromBytes, Written<TNetAddr>);
    RoundTrip<THash32>(in, THash32::FromBytes, Written<THash32>);
    RoundTrip<TUnixTime>(in, TUnixTime::FromBytes, Written<TUnixTime>);
    RoundTrip<TDataInsteadHash>(in, TDataInsteadHash::FromBytes, Written<TDataInsteadHash>);
    RoundTrip<TNodeInf>(in, TNodeInf::FromBytes, Written<TNodeInf>);
    RoundTrip<consensus::TNodeState>(in, consensus::TNodeState::FromBytes, Written<consensus::TNodeState>);
    RoundTrip<TIteration>(in, TIteration::FromBytes, Written<TIteration>);
    const auto readSign = [](TByteView b) {
        bool malformed = false;
        return TSign::FromBytes(b, malformed);
    };
    RoundTrip<TSign>(in, readSign, Written<TSign>);

    // Key bytes: the conversions swallow every failure.
    (void)TPrivKey::FromBytes(in).ToBytes();
    TRSAPublicKey pub = TPubKey2::FromBytes(in).ToPbK();
    (void)TPubKey2::FromPbK(pub);
    RSAPublicKeyFree(pub);

    // Texts of what was read never raise.
    (void)TNodeInf::FromBytes(in).ToString();
    (void)TIteration::FromBytes(in).ToString();
    (void)consensus::TNodeState::FromBytes(in).ToString();
    return 0;
}
