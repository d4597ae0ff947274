// The catalogue of the consensus packet types: for each of the 35 types its
// number, name, whether its frames are signed and the kind of its payload,
// with one byte codec per payload kind.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "AppCore/ByteIO.h"
#include "consensus/ArrayOfUInt64.h"
#include "consensus/Iteration.h"
#include "consensus/NodeInf.h"
#include "consensus/NodeState.h"
#include "consensus/Text.h"

enum TPacketTypes : uint16_t {
    tpNope = 0,
    tpNodeConnect = 1,
    tpNodeReconnect = 2,
    tpNodeEnable = 3,
    tpGetNodeEnable = 4,
    tpGetDefNodeInfo = 5,
    tpDefNodeInfo = 6,
    tpGetNodeInfo = 7,
    tpNodeInfo = 8,
    tpNodeInfoID = 9,
    tpGetOratorInfo = 10,
    tpOratorInfo = 11,
    tpNewOratorInfo = 12,
    tpGetIDIteration = 20,
    tpIDIteration = 21,
    tpGetIterationInfo = 22,
    tpIterationInfo = 23,
    tpNextIteration = 24,
    tpGetValList = 40,
    tpValList = 41,
    tpGetEnableValList = 42,
    tpEnableValList = 43,
    tpGetTransaction = 51,
    tpTransaction = 52,
    tpGetBlock = 53,
    tpBlock = 54,
    tpWaitBlockCount = 55,
    tpBadValidator = 90,
    tpReserved91 = 91,
    tpPing = 100,
    tpCheckTx = 101,
    tpCheckRx = 102,
    tpGetDefaultOratorInfo = 150,
    tpDefaultOratorInfo = 151,
    tpMessage = 222,
};

enum class TPayloadKind : uint8_t {
    None,       // no payload
    Integer,    // signed 32-bit
    UInt64,     // unsigned 64-bit
    Word,       // unsigned 16-bit
    Cardinal,   // unsigned 32-bit
    DateTime,   // the 8 bytes of a wire date-time double
    NodeInf,    // TNodeInf
    NodeState,  // the consensus TNodeState
    IDList,     // TArrayOfUInt64
    Text,       // TText
    Iteration,  // TIteration
    Bytes,      // a byte array, whole
    Block,      // an unsigned 64-bit count, then a block-batch buffer
};

struct TPacketKind {
    uint16_t Type;
    std::string_view Name;
    bool Signed;
    TPayloadKind Payload;
};

inline constexpr std::array<TPacketKind, 35> PacketCatalogue{{
    {tpNope, "tpNope", false, TPayloadKind::Integer},
    {tpNodeConnect, "tpNodeConnect", true, TPayloadKind::NodeInf},
    {tpNodeReconnect, "tpNodeReconnect", false, TPayloadKind::NodeInf},
    {tpNodeEnable, "tpNodeEnable", true, TPayloadKind::NodeState},
    {tpGetNodeEnable, "tpGetNodeEnable", false, TPayloadKind::UInt64},
    {tpGetDefNodeInfo, "tpGetDefNodeInfo", false, TPayloadKind::None},
    {tpDefNodeInfo, "tpDefNodeInfo", false, TPayloadKind::NodeInf},
    {tpGetNodeInfo, "tpGetNodeInfo", false, TPayloadKind::UInt64},
    {tpNodeInfo, "tpNodeInfo", false, TPayloadKind::NodeInf},
    {tpNodeInfoID, "tpNodeInfoID", true, TPayloadKind::NodeInf},
    {tpGetOratorInfo, "tpGetOratorInfo", false, TPayloadKind::None},
    {tpOratorInfo, "tpOratorInfo", true, TPayloadKind::NodeInf},
    {tpNewOratorInfo, "tpNewOratorInfo", false, TPayloadKind::NodeInf},
    {tpGetIDIteration, "tpGetIDIteration", false, TPayloadKind::None},
    {tpIDIteration, "tpIDIteration", false, TPayloadKind::None},
    {tpGetIterationInfo, "tpGetIterationInfo", false, TPayloadKind::UInt64},
    {tpIterationInfo, "tpIterationInfo", false, TPayloadKind::Iteration},
    {tpNextIteration, "tpNextIteration", false, TPayloadKind::UInt64},
    {tpGetValList, "tpGetValList", false, TPayloadKind::None},
    {tpValList, "tpValList", false, TPayloadKind::IDList},
    {tpGetEnableValList, "tpGetEnableValList", false, TPayloadKind::None},
    {tpEnableValList, "tpEnableValList", false, TPayloadKind::IDList},
    {tpGetTransaction, "tpGetTransaction", false, TPayloadKind::Word},
    {tpTransaction, "tpTransaction", true, TPayloadKind::Bytes},
    {tpGetBlock, "tpGetBlock", false, TPayloadKind::Word},
    {tpBlock, "tpBlock", true, TPayloadKind::Block},
    {tpWaitBlockCount, "tpWaitBlockCount", true, TPayloadKind::Cardinal},
    {tpBadValidator, "tpBadValidator", false, TPayloadKind::NodeInf},
    {tpReserved91, "tpReserved91", false, TPayloadKind::None},
    {tpPing, "tpPing", true, TPayloadKind::DateTime},
    {tpCheckTx, "tpCheckTx", false, TPayloadKind::None},
    {tpCheckRx, "tpCheckRx", false, TPayloadKind::None},
    {tpGetDefaultOratorInfo, "tpGetDefaultOratorInfo", false, TPayloadKind::UInt64},
    {tpDefaultOratorInfo, "tpDefaultOratorInfo", true, TPayloadKind::NodeInf},
    {tpMessage, "tpMessage", false, TPayloadKind::Text},
}};

// The catalogue entry of a type; null for a number outside the catalogue.
const TPacketKind* FindPacketKind(uint16_t AType);

// A wire date-time: IEEE double of days since 1899-12-30, local time.
using TWireDateTime = double;
// The payload of tpBlock.
struct TBlockPayload {
    uint64_t Count = 0;
    TBytes Blocks;
};
// No payload at all.
struct TNoPayload {};

// One codec per payload kind: ToBytes, and FromBytes giving the empty value
// for bytes that do not read (a fixed-size value from fewer bytes than it has
// reads as absent).
template <class T>
struct PayloadCodec;

template <class T, TPayloadKind K>
struct FixedCodec {
    static constexpr TPayloadKind Kind = K;
    static TBytes ToBytes(T AValue) {
        ByteWriter w(sizeof(T));
        if constexpr (std::is_same_v<T, double>)
            w.Put(std::bit_cast<uint64_t>(AValue));
        else
            w.Put(AValue);
        return w.Take();
    }
    // The first bytes of the payload; the value 0 when it is shorter.
    static T FromBytes(TByteView AData) {
        if (AData.size() < sizeof(T)) return T{};
        ByteReader r(AData.first(sizeof(T)));
        if constexpr (std::is_same_v<T, double>)
            return std::bit_cast<double>(r.Read<uint64_t>());
        else
            return r.Read<T>();
    }
};
template <>
struct PayloadCodec<int32_t> : FixedCodec<int32_t, TPayloadKind::Integer> {};
template <>
struct PayloadCodec<uint64_t> : FixedCodec<uint64_t, TPayloadKind::UInt64> {};
template <>
struct PayloadCodec<uint16_t> : FixedCodec<uint16_t, TPayloadKind::Word> {};
template <>
struct PayloadCodec<uint32_t> : FixedCodec<uint32_t, TPayloadKind::Cardinal> {};
template <>
struct PayloadCodec<double> : FixedCodec<double, TPayloadKind::DateTime> {};

// Records through their own byte forms.
template <class T, TPayloadKind K>
struct RecordCodec {
    static constexpr TPayloadKind Kind = K;
    static TBytes ToBytes(const T& AValue) {
        T copy = AValue;  // some writers store their length fields first
        return copy.ToBytes();
    }
    static T FromBytes(TByteView AData) { return T::FromBytes(AData); }
};
template <>
struct PayloadCodec<TNodeInf> : RecordCodec<TNodeInf, TPayloadKind::NodeInf> {};
template <>
struct PayloadCodec<consensus::TNodeState> : RecordCodec<consensus::TNodeState, TPayloadKind::NodeState> {};
template <>
struct PayloadCodec<TArrayOfUInt64> : RecordCodec<TArrayOfUInt64, TPayloadKind::IDList> {};
template <>
struct PayloadCodec<TText> : RecordCodec<TText, TPayloadKind::Text> {};
template <>
struct PayloadCodec<TIteration> : RecordCodec<TIteration, TPayloadKind::Iteration> {};

template <>
struct PayloadCodec<TBytes> {
    static constexpr TPayloadKind Kind = TPayloadKind::Bytes;
    static TBytes ToBytes(const TBytes& AValue) { return AValue; }
    static TBytes FromBytes(TByteView AData) { return TBytes(AData.begin(), AData.end()); }
};
template <>
struct PayloadCodec<TBlockPayload> {
    static constexpr TPayloadKind Kind = TPayloadKind::Block;
    static TBytes ToBytes(const TBlockPayload& AValue);
    // Fewer than 8 bytes read as count 0 and no batch.
    static TBlockPayload FromBytes(TByteView AData);
};
template <>
struct PayloadCodec<TNoPayload> {
    static constexpr TPayloadKind Kind = TPayloadKind::None;
    static TBytes ToBytes(const TNoPayload&) { return {}; }
    static TNoPayload FromBytes(TByteView) { return {}; }
};
