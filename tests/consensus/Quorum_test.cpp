// The default orator's step table and the orator's transaction collection,
// whose digest is checked against OpenSSL's SHA-256 directly.
#include <gtest/gtest.h>
#include <openssl/sha.h>

#include "ConsensusRecordTest.h"
#include "consensus/Quorum.h"
#include "consensus/TXData.h"

namespace {

TQuorumList TableOf(std::initializer_list<uint64_t> ids) {
    TQuorumList q;
    q.Init(1, 10, 1);
    for (uint64_t id : ids) {
        TVInf row;
        row.ID = id;
        q.Add(row);
    }
    return q;
}

TEST(QuorumList, Steps) {
    TQuorumList empty;
    EXPECT_TRUE(empty.CheckStep(0));
    EXPECT_FALSE(empty.CheckStep(1));

    TQuorumList q = TableOf({4, 7});
    q.SetIDStep(3, 4, 1);
    EXPECT_FALSE(q.CheckStep(3));
    q.SetIDStep(3, 9, 1);  // no such row
    EXPECT_FALSE(q.CheckStep(3));
    q.SetIDStep(3, 7, 2);
    EXPECT_TRUE(q.CheckStep(3));
    EXPECT_FALSE(q.CheckStep(4));

    // Steps outside 1 to 6 change nothing and check false (step 0 true).
    const TQuorumList before = q;
    for (int step : {0, 7, -1, 1000}) q.SetIDStep(step, 4, 1);
    EXPECT_EQ(q.Quorum, before.Quorum);
    for (int step : {7, -1, 1000}) EXPECT_FALSE(q.CheckStep(step)) << step;
    EXPECT_TRUE(q.CheckStep(0));
    // A row that appears twice is set in both places.
    TQuorumList twice = TableOf({4, 4});
    twice.SetIDStep(6, 4, 1);
    EXPECT_TRUE(twice.CheckStep(6));

    q.LastTmCheck = 3.5;
    q.Clear();
    EXPECT_TRUE(q.Quorum.empty());
    EXPECT_EQ(q.IDMainNode, 0u);
    EXPECT_EQ(q.LastTmCheck, 3.5);
}

THash32 Sha(const TBytes& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(data.data(), data.size(), digest);
    THash32 h;
    h.Size = 32;
    h.Data.assign(digest, digest + 32);
    return h;
}

TTXData Slot(uint64_t node, uint64_t iter, const TBytes& tx) {
    TTXData d;
    d.SetData(node, iter, tx);
    return d;
}

TEST(ArrayTXData, CollectsOncePerSlotAndDigests) {
    TArrayOfUInt64 ids;
    ids.Add(4);
    ids.Add(7);
    TArrayTXData c;
    c.Init(1, 30, THash32{}, ids);
    EXPECT_EQ(c.CntNode, 2);

    EXPECT_EQ(c.Add(Slot(4, 30, Bytes({1, 2}))), 0);
    EXPECT_TRUE(c.Hash.IsEmpty());
    EXPECT_EQ(c.Add(Slot(7, 30, Bytes({3}))), 1);
    // The empty start hash is the single byte 0 in front of the slots' bytes.
    EXPECT_EQ(c.Hash, Sha(Bytes({0, 1, 2, 3})));
    EXPECT_EQ(c.FullData(), Bytes({1, 2, 3}));

    EXPECT_EQ(c.Add(Slot(4, 30, Bytes({9}))), 0);
    EXPECT_EQ(c.CntCheck, 2);
    EXPECT_EQ(c.Hash, Sha(Bytes({0, 9, 3})));
    EXPECT_EQ(c.Add(Slot(9, 30, Bytes({5}))), -1);
    EXPECT_EQ(c.Hash, Sha(Bytes({0, 9, 3})));

    // Another iteration fills the flag but brings no bytes.
    TArrayTXData other;
    other.Init(1, 30, THash32{}, ids);
    EXPECT_EQ(other.Add(Slot(4, 31, Bytes({1, 2}))), 0);
    EXPECT_TRUE(other.Data[0].Check);
    EXPECT_TRUE(other.Data[0].TX.empty());
    EXPECT_EQ(other.CntCheck, 1);

    // A start hash goes in front in its byte form.
    THash32 start;
    start.SetHash(Bytes({42}));
    TArrayTXData hashed;
    hashed.Init(1, 30, start, ids);
    hashed.Add(Slot(7, 30, {}));
    hashed.Add(Slot(4, 30, Bytes({8})));
    TBytes expected = start.ToBytes();
    expected.push_back(8);
    EXPECT_EQ(hashed.Hash, Sha(expected));

    // No slots: complete at once; the first Add finds none and digests the start hash alone.
    TArrayTXData none;
    none.Init(1, 30, THash32{}, TArrayOfUInt64{});
    EXPECT_EQ(none.Add(Slot(4, 30, Bytes({1}))), -1);
    EXPECT_EQ(none.Hash, Sha(Bytes({0})));

    c.Clear();
    EXPECT_TRUE(c.Data.empty());
    EXPECT_EQ(c.CntCheck, 2);
    EXPECT_TRUE(c.Hash.IsEmpty());
}

}  // namespace
