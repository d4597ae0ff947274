// Signatures and keys of the consensus: the check's truth table, what a
// signature covers, byte and text forms.
#include <gtest/gtest.h>

#include "ConsensusRecordTest.h"
#include "consensus/Keys.h"
#include "consensus/Sign.h"

namespace {

const TBytes Message(33, 0x5a);

TEST(Sign, CheckTruthTable) {
    TSign made;
    made.SetSign(Message, 5, TestPrivKey(0));
    struct Case {
        bool signedMessage;
        int key;  // -1: empty key
        bool expected;
    };
    const Case cases[] = {
        {false, -1, true}, {false, 0, false}, {true, -1, false}, {true, 0, true}, {true, 1, false},
    };
    for (const auto& c : cases) {
        const TSign s = c.signedMessage ? made : TSign{};
        const TPubKey2 key = c.key < 0 ? TPubKey2{} : TestPubKey(c.key);
        EXPECT_EQ(s.CheckSign(Message, key), c.expected) << c.signedMessage << " " << c.key;
    }
    // A key that is not a key fails without raising.
    EXPECT_FALSE(made.CheckSign(Message, TPubKey2::FromBytes(Bytes({1, 2, 3}))));
}

TEST(Sign, CoversExactlyTheMessage) {
    TSign s;
    s.SetSign(Message, 5, TestPrivKey(0));
    TBytes changed = Message;
    changed[17] ^= 1;
    TBytes longer = Message;
    longer.push_back(0);
    const TPubKey2 key = TestPubKey(0);
    EXPECT_TRUE(s.CheckSign(Message, key));
    EXPECT_FALSE(s.CheckSign(changed, key));
    EXPECT_FALSE(s.CheckSign(longer, key));
    // The key id and size take no part.
    TSign other = s;
    other.IDKey = 99;
    other.KeySize = 1;
    EXPECT_TRUE(other.CheckSign(Message, key));
    // A changed signature byte fails.
    other = s;
    other.Data[10] ^= 0x40;
    EXPECT_FALSE(other.CheckSign(Message, key));

    // Two signatures of one message differ and both pass.
    TSign again;
    again.SetSign(Message, 5, TestPrivKey(0));
    EXPECT_NE(again.Data, s.Data);
    EXPECT_TRUE(again.CheckSign(Message, key));
    // Too long a message for the key raises.
    EXPECT_THROW(again.SetSign(TBytes(54, 1), 5, TestPrivKey(0)), std::exception);
}

TEST(Sign, ByteForm) {
    TSign s;
    s.SetSign(Message, 5, TestPrivKey(0));
    const TBytes form = s.ToBytes();
    ASSERT_EQ(form.size(), 76u);
    EXPECT_EQ(TBytes(form.begin(), form.begin() + 12), Bytes({74, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 2}));
    bool malformed = true;
    EXPECT_EQ(TSign::FromBytes(form, malformed), s);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(TSign{}.ToBytes(), Bytes({0, 0}));
    EXPECT_EQ(TSign{}.ToString(), "0x0");

    struct Case {
        TBytes in;
        bool malformed;
    };
    const Case cases[] = {
        {{}, false}, {Bytes({0}), false}, {Bytes({0, 0}), false}, {Bytes({3, 0, 1, 2}), false},
        {Bytes({3, 0, 1, 2, 3}), true}, {Bytes({9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), true},
        {TBytes(form.begin(), form.end() - 1), false},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(TSign::FromBytes(c.in, malformed).IsEmpty());
        EXPECT_EQ(malformed, c.malformed) << c.in.size();
    }
    ExpectEveryTruncationCleared<TSign>(form, [](const TBytes& b) {
        bool bad = false;
        return TSign::FromBytes(b, bad);
    });
    // Ten bytes: a key id and size without signature bytes.
    const TSign bare = TSign::FromBytes(Bytes({10, 0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 2}), malformed);
    EXPECT_FALSE(malformed);
    EXPECT_EQ(bare.IDKey, 7u);
    EXPECT_EQ(bare.KeySize, 512);
    EXPECT_TRUE(bare.Data.empty());
}

TEST(Keys, TextAndByteForms) {
    const TPrivKey& key = TestPrivKey(0);
    const std::string text = key.ToString();
    EXPECT_EQ(text.size(), 850u);
    EXPECT_EQ(text.substr(0, 2), "0x");
    EXPECT_EQ(TPrivKey::FromString(text).ToString(), text);
    EXPECT_EQ(TPrivKey::FromBytes(key.ToBytes()), key);
    EXPECT_EQ(key.Len(), 424);
    // Bad bytes give an empty key, never an error.
    EXPECT_TRUE(TPrivKey::FromBytes(Bytes({1, 2, 3})).IsEmpty());
    EXPECT_TRUE(TPrivKey::FromString("0xzz").IsEmpty());

    const TPubKey2 pub = TestPubKey(0);
    EXPECT_EQ(pub.Len(), 96);
    EXPECT_EQ(TPubKey2::FromString(pub.ToString()), pub);
    EXPECT_EQ(TPubKey2::FromPbK(pub.ToPbK()), pub);
    // Bytes that are not a key are kept, but give the empty in-memory key.
    const TPubKey2 junk = TPubKey2::FromBytes(Bytes({1, 2, 3}));
    EXPECT_FALSE(junk.IsEmpty());
    EXPECT_EQ(junk.ToPbK().KeySize, 0);
}

}  // namespace
