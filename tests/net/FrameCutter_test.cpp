#include "net/FrameCutter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TBytes Bytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Used alone where Frame won't do: for a negative length, or a length whose body comes later or
// not at all.
TBytes Prefix(int32_t n) {
    ByteWriter w;
    w.Put(n);
    return w.Take();
}

TBytes Frame(const std::string& body) {
    TBytes f = Prefix(static_cast<int32_t>(body.size()));
    f.insert(f.end(), body.begin(), body.end());
    return f;
}

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Feeds the chunks and gives the frames as texts; each callback call is one frame.
std::vector<std::string> Cut(TFrameCutter& cutter, const std::vector<TBytes>& chunks) {
    std::vector<std::string> frames;
    for (const TBytes& c : chunks)
        cutter.Feed(c, [&](TBytes f) {
            // The true returned below asks for the next frame; a false would end this feed and
            // drop the rest of the chunk.
            frames.emplace_back(f.begin(), f.end());
            return true;
        });
    return frames;
}

TEST(FrameCutter, FramingTable) {
    const TBytes ab = Frame("ab");
    const TBytes hello = Frame("hello");
    const TBytes stream = Join({ab, hello});
    struct Case {
        const char* name;
        std::vector<TBytes> chunks;
        std::vector<std::string> frames;
        int32_t pending;  // announced length left pending
    };
    // Frame "hello" is 9 bytes, so cuts at 1, 2 and 4 test the prefix and cuts at 5 and 7 the
    // body. The partial case supplies 6 bytes, the prefix and "he", and expects 5 pending: the
    // announced length, not the 3 bytes still due.
    const Case cases[] = {
        {"one frame", {ab}, {"ab"}, 0},
        {"two frames in one chunk, in order", {stream}, {"ab", "hello"}, 0},
        {"prefix split 2 + 2 with the frame", {TBytes(ab.begin(), ab.begin() + 2), TBytes(ab.begin() + 2, ab.end())}, {"ab"}, 0},
        {"prefix split 1 + 1 + 2, body later",
         {TBytes(hello.begin(), hello.begin() + 1), TBytes(hello.begin() + 1, hello.begin() + 2),
          TBytes(hello.begin() + 2, hello.begin() + 4), TBytes(hello.begin() + 4, hello.end())},
         {"hello"}, 0},
        {"frame over three chunks",
         {TBytes(hello.begin(), hello.begin() + 5), TBytes(hello.begin() + 5, hello.begin() + 7),
          TBytes(hello.begin() + 7, hello.end())},
         {"hello"}, 0},
        {"zero length ignored", {Join({Prefix(0), ab})}, {"ab"}, 0},
        {"negative length ignored", {Join({Prefix(-7), Prefix(INT32_MIN), ab})}, {"ab"}, 0},
        {"zero length at a chunk end", {Prefix(0), ab}, {"ab"}, 0},
        {"frame split at its prefix end", {Prefix(2), Bytes("ab")}, {"ab"}, 0},
        {"partial frame stays pending", {Join({ab, TBytes(hello.begin(), hello.begin() + 6)})}, {"ab"}, 5},
        {"empty chunk changes nothing", {TBytes{}, ab, TBytes{}}, {"ab"}, 0},
        {"limit announced is only pending", {Prefix(kFrameLimit)}, {}, kFrameLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFrameCutter cutter;
        EXPECT_EQ(Cut(cutter, c.chunks), c.frames);
        EXPECT_EQ(cutter.PendingSize(), c.pending);
    }
}

TEST(FrameCutter, EverySplitOfAStreamGivesTheSameFrames) {
    // The parts are 9 + 4 + 4 + 5 + 304 + 7 = 333 bytes. Cuts a and b make three chunks, and some
    // are empty: the first at a = 0, the middle one at b = a, the last at a = 21, b = 333.
    const TBytes stream = Join({Frame("first"), Prefix(0), Frame(""), Frame("x"), Frame(std::string(300, 'z')), Frame("end")});
    const std::vector<std::string> want = {"first", "x", std::string(300, 'z'), "end"};
    // An empty body announces length 0, which is skipped like any length below 1.
    for (size_t a = 0; a <= stream.size(); a += 7)
        for (size_t b = a; b <= stream.size(); b += 13) {
            TFrameCutter cutter;
            const auto got = Cut(cutter, {TBytes(stream.begin(), stream.begin() + a),
                                          TBytes(stream.begin() + a, stream.begin() + b),
                                          TBytes(stream.begin() + b, stream.end())});
            ASSERT_EQ(got, want) << a << " " << b;
            EXPECT_EQ(cutter.BufferedBytes(), 0u);
        }
}

TEST(FrameCutter, RefusedFrameDropsEverythingBufferedBehindIt) {
    TFrameCutter cutter;
    int calls = 0;
    // Two whole frames and three bytes of a third prefix. If those three survived the refusal, the
    // next chunk's first byte would complete them to a false length and the stream would be out of
    // step.
    const TBytes chunk = Join({Frame("one"), Frame("two"), TBytes{9, 0, 0}});
    cutter.Feed(chunk, [&](TBytes) {
        ++calls;
        return false;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cutter.BufferedBytes(), 0u);
    EXPECT_EQ(cutter.PendingSize(), 0);
    // The stream goes on with the next chunk as if fresh.
    EXPECT_EQ(Cut(cutter, {Frame("three")}), std::vector<std::string>{"three"});
}

TEST(FrameCutter, GatheredFrameIsHandedOverAndNothingStaysBuffered) {
    TFrameCutter cutter;
    const TBytes f = Frame(std::string(100000, 'q'));
    std::vector<std::string> frames = Cut(cutter, {TBytes(f.begin(), f.begin() + 40000)});
    EXPECT_TRUE(frames.empty());
    // Only body bytes count as buffered: the first 40000 bytes include the 4-byte prefix, which
    // leaves 39996.
    EXPECT_EQ(cutter.BufferedBytes(), 40000u - 4);
    frames = Cut(cutter, {TBytes(f.begin() + 40000, f.end())});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], std::string(100000, 'q'));
    EXPECT_EQ(cutter.BufferedBytes(), 0u);
}

TEST(FrameCutter, PendingBufferGrowsWithTheBytesAndIsTakenFromTheBudget) {
    auto budget = std::make_shared<TFrameBudget>(1000);
    auto a = std::make_unique<TFrameCutter>();
    a->SetBudget(budget);
    const auto keep = [](TBytes) { return true; };
    // A huge announced length holds only what has come in (no allocation from
    // the announced length), and the budget counts that capacity.
    TFrameCutter big;
    EXPECT_TRUE(big.Feed(Join({Prefix(kFrameLimit - 1), Bytes("abc")}), keep));
    EXPECT_EQ(big.HeldBytes(), TFrameCutter::kFirstGather);

    EXPECT_TRUE(a->Feed(Join({Prefix(800), TBytes(500, 1)}), keep));
    EXPECT_GE(a->HeldBytes(), 500u);
    EXPECT_LE(a->HeldBytes(), 800u);
    EXPECT_EQ(budget->Used(), a->HeldBytes());

    // A second frame that would take the sum past 1000 fails the feed and
    // keeps nothing; the frames before it in the chunk were handed on.
    TFrameCutter b;
    b.SetBudget(budget);
    std::vector<std::string> before;
    EXPECT_FALSE(b.Feed(Join({Frame("whole"), Prefix(800), TBytes(1000 - a->HeldBytes() + 1, 2)}), [&](TBytes f) {
        before.emplace_back(f.begin(), f.end());
        return true;
    }));
    EXPECT_EQ(before, std::vector<std::string>{"whole"});
    EXPECT_EQ(b.HeldBytes(), 0u);
    EXPECT_EQ(b.PendingSize(), 0);
    EXPECT_EQ(budget->Used(), a->HeldBytes());

    // Completing the frame gives its bytes back; so does dropping a cutter
    // with a frame pending.
    std::vector<std::string> frames = Cut(*a, {TBytes(300, 1)});
    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(budget->Used(), 0u);
    EXPECT_TRUE(a->Feed(Join({Prefix(900), TBytes(899, 3)}), keep));
    EXPECT_EQ(budget->Used(), 900u);
    a.reset();
    EXPECT_EQ(budget->Used(), 0u);
}

}  // namespace
