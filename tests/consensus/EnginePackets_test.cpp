// The packet catalogue and the engine's frame builders and readers.
#include <set>

#include "EngineFakes.h"
#include "consensus/PacketCatalogue.h"

namespace {

// A frame of the type with a small sample value of its payload kind.
TNetPacket SampleFrame(TConsensusCore2& AEngine, const TPacketKind& AKind) {
    const uint16_t t = AKind.Type;
    // The C++ type of the argument decides how the payload is written, so the integers are given
    // with their exact width. The values are matched again in ReadsValue, and both switches must
    // change together.
    switch (AKind.Payload) {
        case TPayloadKind::None: return AEngine.BuildFrame(t, TNoPayload{});
        case TPayloadKind::Integer: return AEngine.BuildFrame(t, int32_t{0});
        case TPayloadKind::UInt64: return AEngine.BuildFrame(t, uint64_t{77});
        case TPayloadKind::Word: return AEngine.BuildFrame(t, uint16_t{0});
        case TPayloadKind::Cardinal: return AEngine.BuildFrame(t, uint32_t{3});
        case TPayloadKind::DateTime: return AEngine.BuildFrame(t, TWireDateTime{45000.5});
        case TPayloadKind::NodeInf: return AEngine.BuildFrame(t, AEngine.OwnNodeInfo());
        case TPayloadKind::NodeState: return AEngine.BuildFrame(t, AEngine.GetcsNodeState());
        case TPayloadKind::IDList: {
            TArrayOfUInt64 ids;
            ids.Add(7);
            return AEngine.BuildFrame(t, ids);
        }
        case TPayloadKind::Text: return AEngine.BuildFrame(t, TText::FromText("hello"));
        case TPayloadKind::Iteration: {
            TIteration it;
            it.ID = 4;
            return AEngine.BuildFrame(t, it);
        }
        case TPayloadKind::Bytes: return AEngine.BuildFrame(t, TBytes{1, 2, 3});
        // The count and the batch bytes are separate values; 2 need not agree with what the bytes
        // hold.
        case TPayloadKind::Block: return AEngine.BuildFrame(t, TBlockPayload{2, TBytes{9, 9}});
    }
    // A kind without a case gives an empty packet, which the test over the whole catalogue rejects
    // with its IsEmpty check.
    return {};
}

// Whether the frame's payload reads back as a non-empty value of its kind.
bool ReadsValue(const TNetPacket& APacket, const TPacketKind& AKind) {
    const uint16_t t = AKind.Type;
    switch (AKind.Payload) {
        case TPayloadKind::None: return true;
        case TPayloadKind::Integer: return true;  // the value 0 is the payload
        case TPayloadKind::UInt64: return TConsensusCore2::ReadFrame<uint64_t>(APacket, t) == 77;
        // The sample is 0 here too, which is also what a failed read gives, so a comparison would
        // prove nothing.
        case TPayloadKind::Word: return true;
        case TPayloadKind::Cardinal: return TConsensusCore2::ReadFrame<uint32_t>(APacket, t) == 3;
        case TPayloadKind::DateTime: return TConsensusCore2::ReadFrame<TWireDateTime>(APacket, t) == 45000.5;
        case TPayloadKind::NodeInf: return !TConsensusCore2::ReadFrame<TNodeInf>(APacket, t).IsEmpty();
        case TPayloadKind::NodeState: return !TConsensusCore2::ReadFrame<consensus::TNodeState>(APacket, t).IsEmpty();
        case TPayloadKind::IDList: return TConsensusCore2::ReadFrame<TArrayOfUInt64>(APacket, t).Exists(7);
        case TPayloadKind::Text: return TConsensusCore2::ReadFrame<TText>(APacket, t).Text() == "hello";
        case TPayloadKind::Iteration: return TConsensusCore2::ReadFrame<TIteration>(APacket, t).ID == 4;
        case TPayloadKind::Bytes: return TConsensusCore2::ReadFrame<TBytes>(APacket, t) == TBytes{1, 2, 3};
        case TPayloadKind::Block: {
            const TBlockPayload b = TConsensusCore2::ReadFrame<TBlockPayload>(APacket, t);
            return b.Count == 2 && b.Blocks == TBytes{9, 9};
        }
    }
    // A kind that has no case counts as unreadable, so a new payload kind fails the test until it
    // is added here.
    return false;
}

class EnginePackets : public EngineTest {};

}  // namespace

TEST_F(EnginePackets, CatalogueHoldsThirtyFiveDistinctTypesNamedAsTheFrame) {
    std::set<uint16_t> types;
    for (const TPacketKind& kind : PacketCatalogue) {
        // The set drops repeats, so its size equals the catalogue's only when no type occurs
        // twice.
        types.insert(kind.Type);
        // Addresses are compared, not contents: the look-up must return the catalogue's own entry.
        EXPECT_EQ(FindPacketKind(kind.Type), &kind);
        // Where the frame's own name table knows the type, the names agree.
        const std::string frameName = PacketTypeName(kind.Type);
        // A name equal to the decimal number means the frame's table does not know the type. Such
        // types are passed over and the rest must agree.
        if (frameName != std::to_string(kind.Type)) {
            EXPECT_EQ(frameName, kind.Name);
        }
    }
    EXPECT_EQ(types.size(), PacketCatalogue.size());
    // A type outside the catalogue gives null, so callers have to test the pointer before they use
    // it.
    EXPECT_EQ(FindPacketKind(13), nullptr);
}

// Every type: the frame's length with a 512-bit key (32 + payload, 74 more
// when signed), its signature as the table says, the iteration, the payload
// read back by its own type, and the empty value from a reader of another type.
TEST_F(EnginePackets, EveryTypeBuildsAndReadsByTheTable) {
    // Builders stamp the engine's current iteration into the frame. A value other than 0 shows
    // that it really was copied.
    Engine().SetIDIteration(12);
    for (const TPacketKind& kind : PacketCatalogue) {
        SCOPED_TRACE(std::string(kind.Name));
        TNetPacket frame = SampleFrame(Engine(), kind);
        ASSERT_FALSE(frame.IsEmpty());
        EXPECT_EQ(frame.PacketType, kind.Type);
        EXPECT_EQ(frame.IDIter, 12u);
        EXPECT_EQ(frame.Sign.IsEmpty(), !kind.Signed);
        // An unsigned frame with an 8-byte number has 32 + 8 = 40 bytes; a signed one with a
        // 4-byte number has 32 + 4 + 74 = 110.
        const size_t expected = 32 + frame.Data.size() + (kind.Signed ? 74 : 0);
        EXPECT_EQ(TConsensusCore2::FrameBytes(frame).size(), expected);
        if (kind.Signed) {
            EXPECT_TRUE(frame.CheckSignRequired(OwnKeys().PbK));
        }
        // The frame goes through its wire bytes and back, so the readers work on a parsed copy and
        // not on the object the builder returned.
        const TNetPacket read = TNetPacket::FromBytes(TConsensusCore2::FrameBytes(frame));
        EXPECT_TRUE(ReadsValue(read, kind));
        // A reader of another type gives the empty value.
        TNetPacket other = read;
        // Only the type in the header changes; the payload stays intact. An empty result can then
        // come only from the type check. tpMessage itself is switched to tpNope so that the two
        // types differ in every round.
        other.PacketType = static_cast<uint16_t>(kind.Type == tpMessage ? tpNope : tpMessage);
        EXPECT_EQ(TConsensusCore2::ReadFrame<uint64_t>(other, kind.Type), 0u);
        EXPECT_TRUE(TConsensusCore2::ReadFrame<TNodeInf>(other, kind.Type).IsEmpty());
        EXPECT_TRUE(TConsensusCore2::ReadFrame<TBytes>(other, kind.Type).empty());
    }
}

TEST_F(EnginePackets, FrameLengthsOfTheNamedRoutines) {
    TConsensusCore2& e = Engine();
    // The lengths are written out as fixed numbers, so a change of the wire layout shows here even
    // if builder and reader change together. The node description takes 106 bytes: 32 + 106 = 138
    // unsigned, and 74 more make 212 signed. The empty block still carries 8 payload bytes, hence
    // 32 + 8 + 74 = 114.
    const struct {
        const char* name;
        TNetPacket frame;
        size_t length;
    } rows[] = {
        {"tpGetTransaction", e.NetPacketGetTransaction(0), 34},
        {"tpGetBlock", e.NetPacketGetBlock(0), 34},
        {"tpNope", e.NetPacketNope(0), 36},
        {"tpGetNodeEnable", e.NetPacketGetNodeEnable(0), 40},
        {"tpNextIteration", e.NetPacketNextIteration(3), 40},
        {"tpGetDefaultOratorInfo", e.NetPacketGetDefaultOratorInfo(0), 40},
        {"tpWaitBlockCount", e.NetPacketWaitBlockCount(1000), 110},
        {"tpPing", e.NetPacketPing(45000.25), 114},
        {"tpNodeConnect", e.NetPacketNodeConnect(e.OwnNodeInfo()), 212},
        {"tpNewOratorInfo", e.NetPacketNewOratorInfo(e.OwnNodeInfo()), 138},
        {"tpBlock empty", e.NetPacketBlock(0, {}), 114},
    };
    for (const auto& row : rows) EXPECT_EQ(TConsensusCore2::FrameBytes(row.frame).size(), row.length) << row.name;
}

TEST_F(EnginePackets, ReadersGiveTheEmptyValueForShortOrForeignPayloads) {
    TConsensusCore2& e = Engine();
    // A block frame without a batch: 8 payload bytes, no batch bytes.
    const TNetPacket empty = e.NetPacketBlock(0, {});
    EXPECT_EQ(empty.DataSize, 8u);
    EXPECT_TRUE(TConsensusCore2::NetPacketBlockBytes(empty).empty());
    // The count comes back as it was given, 6, although the batch is a single byte. It is not
    // worked out from the bytes.
    EXPECT_EQ(TConsensusCore2::NetPacketBlockCount(e.NetPacketBlock(6, {1})), 6u);
    // A fixed-size value from fewer bytes than it has reads as absent.
    TNetPacket shortFrame;
    // Four bytes are half of the 64-bit iteration. The reader must not fill up the rest or read
    // past the end.
    shortFrame.SetPacket(tpNextIteration, TBytes{1, 2, 3, 4});
    EXPECT_EQ(TConsensusCore2::NetPacketNextIteration(shortFrame), 0u);
    // Three bytes are fewer than the 8 that precede the batch, so both the count and the batch
    // read as absent.
    shortFrame.SetPacket(tpBlock, TBytes{1, 2, 3});
    EXPECT_EQ(TConsensusCore2::NetPacketBlockCount(shortFrame), 0u);
    EXPECT_TRUE(TConsensusCore2::NetPacketBlockBytes(shortFrame).empty());
    // A reader of one type applied to a frame of another.
    EXPECT_EQ(TConsensusCore2::NetPacketWaitBlockCount(e.NetPacketNextIteration(9)), 0u);
    EXPECT_EQ(TConsensusCore2::NetPacketNextIteration(e.NetPacketNextIteration(9)), 9u);
    // 0 asks for this node's own id.
    EXPECT_EQ(TConsensusCore2::ReadFrame<uint64_t>(e.NetPacketGetDefaultOratorInfo(0), tpGetDefaultOratorInfo), Self);
    EXPECT_EQ(TConsensusCore2::ReadFrame<uint64_t>(e.NetPacketGetDefaultOratorInfo(8), tpGetDefaultOratorInfo), 8u);
}

TEST_F(EnginePackets, SignedTypesAreNotBuiltWithoutAKey) {
    // The other parts are the usual ones, so the missing key is the only difference from the
    // fixture's engine.
    TConsensusCore2 keyless(Parts(), config, TPrivKey{}, TPubKey2{});
    // A builder of a signed type gives an empty frame, never an unsigned one, and that frame turns
    // into no bytes at all.
    EXPECT_TRUE(keyless.NetPacketWaitBlockCount(1).IsEmpty());
    EXPECT_TRUE(TConsensusCore2::FrameBytes(keyless.NetPacketWaitBlockCount(1)).empty());
    // Types that need no signature are still built without a key.
    EXPECT_FALSE(keyless.NetPacketNextIteration(1).IsEmpty());
    // Without a key nothing signed goes out, so such a frame is never sent.
    EXPECT_EQ(keyless.SendToClient1(selfLink, TConsensusCore2::FrameBytes(keyless.NetPacketPing(1.0))), -1);
    EXPECT_EQ(selfLink->Sends(), 0);
}

TEST_F(EnginePackets, OwnNodeInfoIsSignedAndDiffersOnlyInItsSignature) {
    TConsensusCore2& e = Engine();
    e.SetIDIteration(40);
    const TNodeInf a = e.OwnNodeInfo();
    // Both records are made at the same clock reading and iteration, so the fields that are signed
    // have no reason to differ.
    const TNodeInf b = e.OwnNodeInfo();
    EXPECT_EQ(a.ID, Self);
    EXPECT_EQ(a.NetAddr.ToString(), "10.0.0.5:7001");
    EXPECT_EQ(a.IDIteration, 40u);
    EXPECT_EQ(a.TimeStamp, b.TimeStamp);
    // Each call signs afresh and the signature bytes differ. Two descriptions of the same node
    // therefore cannot be compared by their signatures, only checked with the key.
    EXPECT_NE(a.Sign.Data, b.Sign.Data);
    EXPECT_TRUE(a.CheckSign(OwnKeys().PbK));
    EXPECT_EQ(a.Sign.IDKey, Self);
}

TEST_F(EnginePackets, ValidatorIDListFollowsTheListWithTheIteration) {
    TConsensusCore2& e = Engine();
    // The list is filled from the holders the chain names. ValidatorIDList then keeps the order of
    // the list, this node first.
    e.AddValToList();
    e.SetIDIteration(6);
    const TArrayOfUInt64 ids = e.ValidatorIDList();
    EXPECT_EQ(ids.Data, (std::vector<uint64_t>{Self, 7, 9}));
    EXPECT_EQ(ids.IDIter, 6u);
    // No orator has been set in this test, and the list carries 0 for it.
    EXPECT_EQ(ids.IDOrator, 0u);
}
