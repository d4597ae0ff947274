// Admission of consensus frames: what is dropped, what an unproven sender is
// answered, and what a failing handler leaves behind.
#include "ReceiveFixture.h"

namespace {

// Feeds hand-built frames to the engine through fake connections and reads the outcome from the
// frames sent back, the ignore mark, the disconnect count and the engine's lists. A frame has to
// pass the checks on readability, age and ignore mark to be answered, and a connection without a
// listed id is held to a few types. The engine is activated as a validator before delivery, except
// in the one row that wants it inactive. The tests move the clock themselves, so times are
// compared exactly.
class ReceiveAdmission : public ReceiveTest {};

}  // namespace

// The age limit includes its edge in both directions: 300 s before or after now is answered, 301 s
// is not.
TEST_F(ReceiveAdmission, DroppedFramesStillRefreshTheNetTime) {
    const struct {
        const char* name;
        bool activate;
        int64_t age;  // seconds TimeCreate lies before now (negative: after)
        bool garbage;
        bool ignored;
        bool answered;
    } rows[] = {
        {"inactive engine", false, 0, false, false, false},
        {"unreadable frame", true, 0, true, false, false},
        {"300 s old", true, 300, false, false, true},
        {"301 s old", true, 301, false, false, false},
        {"300 s ahead", true, -300, false, false, true},
        {"301 s ahead", true, -301, false, false, false},
        {"ignored connection", true, 0, false, true, false},
        {"fresh", true, 0, false, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine.reset();
        clock.Set(Start);
        if (row.activate) ActivateAsValidator();
        auto client = std::make_shared<PeerClient>(7);
        client->SetIgnore(row.ignored);
        // Moved after activation, so the net time expected below can only have been stamped by the
        // delivery itself.
        clock.Advance(5000);
        TNetPacket nope = PeerFrame(tpNope, int32_t{0}, Iter());
        // The frame is unsigned, so its time can be replaced after it was built without spoiling a
        // signature.
        nope.TimeCreate = TUnixTime(platform::UnixSecondsNow() - row.age);
        TBytes bytes = TConsensusCore2::FrameBytes(nope);
        if (row.garbage) bytes[4] = 9;  // version
        Engine().ReceiveDataR(client, bytes);
        EXPECT_EQ(Engine().CheckNetTime(), platform::UnixMillisNow());
        // tpNope is answered with this node's handshake.
        EXPECT_EQ(client->Types(), row.answered ? std::vector<uint16_t>{tpNodeConnect} : std::vector<uint16_t>{});
    }
}

// Id 99 belongs to no listed validator and is refused just like id 0, while the same request from
// 7 passes.
TEST_F(ReceiveAdmission, ConnectionWithoutIDMaySendOnlyNopeHandshakeAndMessage) {
    ActivateAsValidator();
    const struct {
        uint16_t type;
        uint64_t id;
        bool refused;
    } rows[] = {
        {tpNope, 0, false},         {tpMessage, 0, false},      {tpGetDefaultOratorInfo, 0, true},
        {tpGetDefNodeInfo, 0, true}, {tpNextIteration, 0, true}, {tpGetDefaultOratorInfo, 99, true},
        {tpGetDefaultOratorInfo, 7, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.type) + " from " + std::to_string(row.id));
        auto client = std::make_shared<PeerClient>(row.id);
        TNetPacket p;
        p.SetPacket(row.type, {});
        // These types carry a number as payload, here 0; tpGetDefNodeInfo keeps its empty one.
        if (row.type == tpNope || row.type == tpNextIteration || row.type == tpGetDefaultOratorInfo)
            p.SetPacket(row.type, PayloadCodec<uint64_t>::ToBytes(0));
        if (row.type == tpMessage) p = PeerFrame(tpMessage, TText::FromText("hi"), Iter());
        Deliver(client, p);
        const std::vector<uint16_t> types = client->Types();
        if (row.refused)
            EXPECT_EQ(types, std::vector<uint16_t>{tpNope});
        else
            EXPECT_TRUE(types.empty() || types.front() != tpNope);
    }
    PrintQueued();
    EXPECT_TRUE(console->Printed("[0000] Message: hi"));
}

// The send result of -1 makes the refusal itself fail. With 10 failed sends the connection stays
// open, with 11 it is ignored and disconnected once.
TEST_F(ReceiveAdmission, RefusedConnectionClosesAfterMoreThanTenFailedSends) {
    ActivateAsValidator();
    for (const int32_t count : {10, 11}) {
        auto client = std::make_shared<PeerClient>(0);
        client->SetResult(-1);
        client->SetBadSendCount(count);
        Deliver(client, PeerFrame(tpGetDefNodeInfo, TNoPayload{}, Iter()));
        EXPECT_EQ(client->GetIgnore(), count > 10) << count;
        EXPECT_EQ(client->Disconnects(), count > 10 ? 1 : 0) << count;
    }
}

// A ping without a connection id gets the connection ignored in all three rows. The claimed id is
// blacklisted only if the signature fits its key, so nobody can get 7 listed by merely naming it.
TEST_F(ReceiveAdmission, PingWithoutIDBlackListsOnlyAProvenSigner) {
    ActivateAsValidator();
    const struct {
        const char* name;
        uint64_t signer;
        uint64_t keyOf;
        bool blackListed;
    } rows[] = {
        {"unsigned", 0, 0, false},
        {"signed by the listed key", 7, 7, true},
        {"claims 7, signed by another key", 7, 9, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The engine is shared by the rows; without this, the entry for 7 made in the second row
        // would still be there in the third.
        Engine().ClearIDList(TIDList::Black);
        auto client = std::make_shared<PeerClient>(0);
        Deliver(client, PeerFrame(tpPing, WireNow(), Iter(), row.signer, row.keyOf));
        EXPECT_EQ(Engine().InIDList(TIDList::Black, 7), row.blackListed);
        EXPECT_TRUE(client->GetIgnore());
        EXPECT_TRUE(client->Types().empty());
    }
}

TEST_F(ReceiveAdmission, ListedSenderIsStampedEvenForATypeWithoutHandler) {
    ActivateAsValidator();
    auto client = std::make_shared<PeerClient>(7);
    // Keeps the expected online time apart from one set during activation.
    clock.Advance(60000);
    TNetPacket p;
    p.SetPacket(77, {});
    Deliver(client, p);
    const TValidator v = Engine().Validators().ValidatorOfID(7);
    EXPECT_TRUE(v.Online);
    EXPECT_EQ(v.CheckOnlineTime, WireNow());
    EXPECT_TRUE(client->Types().empty());
}

TEST_F(ReceiveAdmission, FailingHandlerAnswersWithHandshakeAndDisconnects) {
    ActivateAsValidator();
    auto client = std::make_shared<PeerClient>(0);
    // Reading the port now throws inside the handshake handler. The exception must not leave
    // ReceiveDataR; it ends as a console line, a reply and one disconnect.
    client->FailPort();
    Deliver(client, PeerFrame(tpNodeConnect, PeerInfo(7, "10.0.0.7:7001"), Iter(), 7));
    EXPECT_EQ(client->Types(), std::vector<uint16_t>{tpNodeConnect});
    EXPECT_EQ(client->Disconnects(), 1);
    const TNodeInf own = TConsensusCore2::NetPacketNodeConnect(UnwrapFrame(client->Sent().front()));
    // The reply holds this node's own record, not an echo of the one that 7 sent.
    EXPECT_EQ(own.ID, Self);
    PrintQueued();
    EXPECT_TRUE(console->Printed("ReceiveData [IDNode: 0] ERROR: port unreadable"));
}
