// The node description, the announced node state and the iteration summary:
// byte forms, what the node signature covers, and readers that never pass
// their input.
#include <gtest/gtest.h>

#include "ConsensusRecordTest.h"
#include "consensus/Iteration.h"
#include "consensus/NodeInf.h"
#include "consensus/NodeState.h"
#include "platform/Clock.h"

namespace {

TNodeInf SampleNode() {
    TNodeInf n;
    n.ID = 12;
    n.NetAddr = TNetAddr::FromString("1.2.3.4:5000");
    n.TimeStamp = 0;
    n.IDIteration = 7;
    return n;
}

TEST(NodeInf, UnsignedByteFormAndTexts) {
    const TNodeInf n = SampleNode();
    const TBytes form = n.ToBytes();
    EXPECT_EQ(form, Bytes({12, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 136, 19, 0, 0, 0, 0, 0, 0, 0, 0,
                           7, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(TNodeInf::FromBytes(form), n);
    EXPECT_EQ(TNodeInf::FromBytes(form).IDIteration, 7u);
    EXPECT_EQ(n.ToString(), "ID: 0012 NetAddr: 1.2.3.4:5000 TimeStamp: 30.12.99 00:00:00.000 IDIteration: 7");
    TNodeInf later = n;
    later.TimeStamp = 44622.75;  // 2022-03-02 18:00
    EXPECT_EQ(later.ToLiteString(), "ID: 0012 TimeStamp: 02.03.22 18:00:00.000 IDIteration: 7");
    // Records that differ only in their iteration are equal.
    later = n;
    later.IDIteration = 8;
    EXPECT_EQ(later, n);
    EXPECT_FALSE(n.IsLocalHost());
}

TEST(NodeInf, SignatureOverTheFirst30Bytes) {
    TNodeInf n = SampleNode();
    n.TimeStamp = 45000.5;
    n.SetSign(12, TestPrivKey(0));
    const TBytes form = n.ToBytes();
    ASSERT_EQ(form.size(), 106u);
    const TPubKey2 key = TestPubKey(0);
    EXPECT_TRUE(n.CheckSign(key));
    EXPECT_TRUE(n.Sign.CheckSign(TByteView(form).first(30), key));
    EXPECT_FALSE(n.CheckSign(TestPubKey(1)));
    EXPECT_EQ(TNodeInf::FromBytes(form), n);
    EXPECT_NE(n.ToString().find(" Sign: 0x4a00"), std::string::npos);

    // The iteration (bytes 22 to 29) is covered although equality ignores it.
    TNodeInf changed = n;
    changed.IDIteration = 8;
    EXPECT_FALSE(changed.CheckSign(key));
    // Unsigned: passes only with an empty key.
    EXPECT_TRUE(SampleNode().CheckSign(TPubKey2{}));
    EXPECT_FALSE(SampleNode().CheckSign(key));

    ExpectEveryTruncationCleared<TNodeInf>(form, TNodeInf::FromBytes);
    // A malformed signature block clears the record; bytes after the block are not read.
    TBytes bad(form.begin(), form.begin() + 30);
    for (int b : {5, 0, 1, 2, 3, 4, 5}) bad.push_back(static_cast<uint8_t>(b));
    EXPECT_TRUE(TNodeInf::FromBytes(bad).IsEmpty());
    TBytes extra = form;
    extra.push_back(1);
    EXPECT_EQ(TNodeInf::FromBytes(extra), n);
}

TEST(NodeState, ByteFormAndReader) {
    THash32 hash;
    hash.SetHash(Bytes({1, 2, 3}));
    consensus::TNodeState s;
    platform::ManualClock clock(1700000000500);
    s.SetState(9, true, 41, hash);
    EXPECT_EQ(s.Size, 58);
    EXPECT_EQ(s.UnixTime, 1700000000);
    const TBytes form = s.ToBytes();
    ASSERT_EQ(form.size(), 60u);
    EXPECT_EQ(form[10], 1);
    EXPECT_EQ(form[27], 32);
    EXPECT_EQ(consensus::TNodeState::FromBytes(form), s);
    EXPECT_EQ(consensus::TNodeState::FromBytes(form).HashLastBlock, hash);
    ExpectEveryTruncationCleared<consensus::TNodeState>(form, consensus::TNodeState::FromBytes);
    // Size is written as stored and not compared on reading.
    s.Size = 3;
    EXPECT_EQ(s.ToBytes()[0], 3);
    EXPECT_EQ(consensus::TNodeState::FromBytes(s.ToBytes()).Size, 3);

    consensus::TNodeState none;
    EXPECT_EQ(none.Size, 26);
    EXPECT_EQ(none.Len(), 28);
    EXPECT_EQ(none.ToString(),
              "{ NodeState: {IDNode: 0, Enable: False, IDLastBlock: 0, UnixTime: 0, HashLastBlock: 0x0}}");
    EXPECT_EQ(consensus::TNodeState::FromBytes(none.ToBytes()), none);
    // Clear keeps the time stamp.
    consensus::TNodeState stamped = consensus::TNodeState::FromBytes(form);
    stamped.Clear();
    EXPECT_EQ(stamped.UnixTime, 1700000000);
}

TIteration SampleIteration() {
    TIteration it;
    it.ID = 5;
    it.TXCount = -3;
    it.IDCurrentBlock = 100;
    it.IDFirstBlock = 90;
    it.IDLastBlock = 99;
    it.HashCurrentBlock.SetHash(Bytes({1}));
    it.HashLastBlock.SetHash(Bytes({2}));
    it.CountVal = 4;
    it.CountValOnLine = 3;
    it.ListIDValOnline.Add(7);
    it.ListIDValOnline.Add(8);
    it.ListIDValOn.Add(7);
    it.Sign.SetSign(Bytes({9, 9}), 7, TestPrivKey(0));
    return it;
}

TEST(Iteration, ByteFormAndReader) {
    TIteration it = SampleIteration();
    const TBytes form = it.ToBytes();
    ASSERT_EQ(form.size(), static_cast<size_t>(48 + 33 + 1 + 33 + 36 + 28 + 76));
    EXPECT_EQ(it.Size, form.size() - 4);
    const TIteration back = TIteration::FromBytes(form);
    EXPECT_EQ(back, it);
    EXPECT_EQ(back.ListIDValOnline, it.ListIDValOnline);
    EXPECT_EQ(back.ListIDValOn, it.ListIDValOn);
    EXPECT_EQ(back.Sign, it.Sign);
    EXPECT_EQ(back.CountValOnLine, 3);
    ExpectEveryTruncationCleared<TIteration>(form, TIteration::FromBytes);

    EXPECT_TRUE(TIteration::FromBytes(TBytes(92, 0)).IsEmpty());
    // A signature block of size 1 to 9 clears the whole record.
    TBytes badSign(form.begin(), form.end() - 76);
    for (int b : {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) badSign.push_back(static_cast<uint8_t>(b));
    EXPECT_TRUE(TIteration::FromBytes(badSign).IsEmpty());
    EXPECT_TRUE(TIteration{}.ToBytes().empty());

    // Empty hashes take their length byte and a list whose FSize is 0 its 2
    // bytes: the second list still reads. Fixed fields end at 51.
    TArrayOfUInt64 on;
    on.IDIter = 5;
    on.Add(44);
    const TBytes list = on.ToBytes();
    TBytes minimal(93, 0);
    minimal[4] = 5;  // ID
    std::copy(list.begin(), list.end(), minimal.begin() + 53);
    const TIteration small = TIteration::FromBytes(minimal);
    EXPECT_EQ(small.ID, 5u);
    EXPECT_TRUE(small.ListIDValOnline.IsEmpty());
    EXPECT_EQ(small.ListIDValOn, on);
    EXPECT_TRUE(small.Sign.IsEmpty());

    const std::string text = it.ToString();
    EXPECT_EQ(text.substr(0, 32), "{Size: " + std::to_string(form.size() - 4) + "; ID: 5; TXCount: -3; ");
    EXPECT_NE(text.find("; ListIDValOn: {IDOrator: 0, IDIter: 0, Count: 1; List: [7]}; Sign: 0x4a00"),
              std::string::npos);
}

}  // namespace
