#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "chain/AccountBlock.h"
#include "chain/BlockChainCore.h"
#include "chain/ChainFixture.h"
#include "chain/CommissionChain.h"
#include "chain/MainBlock.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensBlock.h"
#include "chain/TransferBlock.h"
#include "chain/VotingResultChain.h"
#include "facade/Blocks.h"
#include "facade/BuferHeader.h"
#include "facade/BytesToBaseBlock.h"
#include "facade/ChainPair.h"
#include "facade/MemoryChains.h"

namespace {

// Size stays 0 here, since ToBytes works out the stored value itself. The hash set from three
// bytes is a 32-byte digest, which makes the image 39 + 32 = 71 bytes long.
TBuferHeader SampleHeader() {
    TBuferHeader h;
    h.TimeStamp = TUnixTime(1700000000);
    h.CountBlocksMain = 9;
    h.IDIntervalBegin = 3;
    h.IDIntervalEnd = 5;
    h.BuferSize = 455;
    h.BuferHash.SetHash(TBytes{1, 2, 3});
    return h;
}

// The version goes into the header whatever the class is, so a V0 layout can be labelled with a
// version that has no class, as the "main 2" case does.
template <class TBlock>
TBytes ImageOf(uint64_t id, uint8_t version = 0) {
    TBlock b;
    b.Header.IDBlock = id;
    b.Header.TypeBlock = TBlock::KindOfBlock;
    b.Header.VersionData = version;
    b.Header.UnixTime = 1700000000;
    return b.GetData();
}

// A main block's record names the block it stands for by chain kind and number; nothing here
// checks that such a block exists.
TMainBlockV0 MainNaming(uint8_t kind, int32_t number) {
    TMainTrxV0 t;
    t.MainInfo.IDChain = kind;
    t.MainInfo.IDBlock = number;
    return TMainBlockV0(t, THash{});
}

// The sizes are passed as raw bytes and not taken from the images, so a case can state a wrong
// size or leave a part out.
TBytes Entry(TByteView sizeMain, TByteView main, TByteView sizeChain, TByteView chain) {
    TBytes b(sizeMain.begin(), sizeMain.end());
    b.insert(b.end(), main.begin(), main.end());
    b.insert(b.end(), sizeChain.begin(), sizeChain.end());
    b.insert(b.end(), chain.begin(), chain.end());
    return b;
}

// Writes ABlock as the next block of AChain.
void Append(TBaseChain& AChain, TBaseBlock& ABlock) {
    // Fills in ABlock itself, so a caller can later compare its own object with the stored image.
    // The ASSERT lines leave only this helper, not the test that called it.
    ABlock.HashBlock(1, AChain.GetLastBlockHash(), AChain.GetLastBlockID());
    ASSERT_TRUE(AChain.WriteApprovedBlock(ABlock));
    ASSERT_TRUE(AChain.Flush());
}

struct BatchRecordsTest : ChainFixture {};

}  // namespace

TEST(BatchWords, BytesAndText) {
    const struct {
        uint16_t value;
        TBytes bytes;
        const char* text;
    } cases[] = {{0, {0, 0}, "0"}, {7, {7, 0}, "7"}, {258, {2, 1}, "258"}, {65535, {255, 255}, "65535"}};
    for (const auto& c : cases) {
        EXPECT_EQ(WordToBytes(c.value), c.bytes) << c.text;
        EXPECT_EQ(ReadWordAt(c.bytes, 0), c.value) << c.text;
        EXPECT_EQ(WordToStr(c.value), c.text);
    }
    EXPECT_EQ(ReadWordAt(TBytes{1, 2, 3}, 2), 0);  // one byte left
}

TEST(TBuferHeader, ReaderTable) {
    const TBuferHeader h = SampleHeader();
    const TBytes full = h.ToBytes();
    ASSERT_EQ(full.size(), 71u);
    // The leading word does not count its own two bytes: 71 - 2 = 69.
    EXPECT_EQ(ReadWordAt(full, 0), 69);

    auto cut = [&](size_t n) { return TBytes(full.begin(), full.begin() + n); };
    // Byte 38 is the hash size, right after the 38 bytes of fixed fields, so n must be at least
    // 39.
    auto hashSize = [&](uint8_t s, size_t n) {
        TBytes b = cut(n);
        b[38] = s;
        return b;
    };
    struct Case {
        const char* name;
        TBytes in;
        bool fields;  // the fixed fields were read
        uint8_t hash;  // the hash size read
    };
    // Two kinds of damage are told apart. A hash size above 32 loses only the hash, and the fixed
    // fields stay. A size in range whose digest is cut short, such as 32 with 31 bytes left in the
    // 70-byte case, loses the whole header. Bytes after the header are ignored.
    const Case cases[] = {
        {"38 bytes", cut(38), false, 0},
        {"39 bytes, hash size 0", hashSize(0, 39), true, 0},
        {"hash size 33", hashSize(33, 71), true, 0},
        {"hash size 255", hashSize(255, 71), true, 0},
        {"hash past the data", cut(70), false, 0},
        {"one digest byte", hashSize(1, 40), true, 1},
        {"the whole header", full, true, 32},
        {"the header and a body", Entry(full, TBytes(455, 7), {}, {}), true, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TBuferHeader r = TBuferHeader::FromBytes(c.in);
        EXPECT_EQ(r.BuferHash.Size, c.hash);
        if (c.fields) {
            EXPECT_EQ(r.Size, 69);
            EXPECT_EQ(r.TimeStamp, h.TimeStamp);
            EXPECT_EQ(r.CountBlocksMain, 9u);
            EXPECT_EQ(r.IDIntervalBegin, 3u);
            EXPECT_EQ(r.IDIntervalEnd, 5u);
            EXPECT_EQ(r.BuferSize, 455);
            EXPECT_FALSE(r.IsEmpty());
        } else {
            // A refused header must come back blank in Size and time too, because IsEmpty looks at
            // neither and would not show leftovers there.
            EXPECT_TRUE(r.IsEmpty());
            EXPECT_EQ(r.Size, 0);
            EXPECT_EQ(r.TimeStamp.Data, 0);
        }
    }
    EXPECT_EQ(TBuferHeader::FromBytes(full), h);
    EXPECT_EQ(TBuferHeader::FromBytes(full).Len(), 71u);
}

TEST(TBuferHeader, EmptinessTextAndErrors) {
    TBuferHeader h = SampleHeader();
    // Size prints as 0 because this object was neither read from bytes nor given a size.
    EXPECT_EQ(h.ToString(),
              "{Size: 0; TimeStamp: 2023.11.14 22:13:20.000; CountBlocksMain: 9; IDIntervalBegin: 3; "
              "IDIntervalEnd: 5; BuferSize: 455; BuferHash: " +
                  h.BuferHash.ToString() + "}");
    TBuferHeader other = h;
    other.Size = 12;
    other.TimeStamp = TUnixTime(5);
    EXPECT_EQ(other, h);  // neither Size nor the time is compared

    // Size and time alone do not make a header non-empty. Its image is still written: 38 bytes of
    // fixed fields and a hash size of 0, 39 in all.
    TBuferHeader blank;
    blank.Size = 69;
    blank.TimeStamp = TUnixTime(1700000000);
    EXPECT_TRUE(blank.IsEmpty());
    EXPECT_EQ(blank.ToString(), "{is Empty}");
    EXPECT_EQ(blank.ToBytes().size(), 39u);
    EXPECT_EQ(blank.Len(), TBuferHeader::MinLen());

    int calls = 0;
    // With a handler set, DoError hands the exception over and swallows whatever the handler
    // throws. A header passes no sender.
    h.EventError = [&](const void* sender, const std::string& proc, const std::exception& e) {
        ++calls;
        EXPECT_EQ(sender, nullptr);
        EXPECT_EQ(proc, "P");
        EXPECT_STREQ(e.what(), "boom");
        throw std::runtime_error("swallowed");
    };
    h.Clear();
    EXPECT_TRUE(h.EventError);  // kept by Clear
    EXPECT_NO_THROW(h.DoError("P", std::runtime_error("boom")));
    EXPECT_EQ(calls, 1);
    h.EventError = nullptr;
    // Without a handler the error reaches the caller as an exception with the same text.
    try {
        h.DoError("P", std::runtime_error("boom"));
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "boom");
    }
}

TEST(BytesToBaseBlock, ClassByKindAndVersion) {
    struct Case {
        const char* name;
        TBytes image;
        bool made;
    };
    // An image must have exactly the length of its class; one byte less or more and no block is
    // made.
    TBytes shortMain = ImageOf<TMainBlockV0>(1);
    shortMain.pop_back();
    TBytes longMain = ImageOf<TMainBlockV0>(1);
    longMain.push_back(0);
    const TBytes mainImage = ImageOf<TMainBlockV0>(4);
    // Kind and version choose the class together. Main blocks and transfers have versions 0 and 1
    // while mining has only 0, so the same version number can be good for one kind and refused for
    // another.
    const Case cases[] = {
        {"main 0", ImageOf<TMainBlockV0>(4), true},
        {"main 1", ImageOf<TMainBlockV1>(4, 1), true},
        {"main 2", ImageOf<TMainBlockV0>(4, 2), false},
        {"accounts", ImageOf<TAccountBlockV0>(4), true},
        {"tokens", ImageOf<TTokensBlockV0>(4), true},
        {"transfers 0", ImageOf<TTransferBlockV0>(4), true},
        {"transfers 1", ImageOf<TTransferBlockV1>(4, 1), true},
        {"transfers 2", ImageOf<TTransferBlockV0>(4, 2), false},
        {"multisigns", ImageOf<TMultiSignBlockV0>(4), true},
        {"voting results", ImageOf<TVotingResultBlockV0>(4), true},
        {"commissions", ImageOf<TCommissionBlockV0>(4), true},
        {"mining 0", ImageOf<TMiningBlockV0>(4), true},
        {"mining 1", ImageOf<TMiningBlockV0>(4, 1), false},
        {"service", ImageOf<TServiceBlockV0>(4), true},
        {"service result", ImageOf<TServiceResultBlockV0>(4), true},
        {"mined", ImageOf<TMinedBlockV0>(4), true},
        {"main image one byte short", shortMain, false},
        {"main image one byte long", longMain, false},
        {"a header alone", TBytes(mainImage.begin(), mainImage.begin() + 122), false},
        {"less than a header", TBytes(100, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto block = BytesToBaseBlock(c.image);
        // Both outcomes are checked here, so the rows without a block can be skipped right after.
        ASSERT_EQ(block != nullptr, c.made);
        if (!block) continue;
        EXPECT_EQ(block->GetData(), c.image);
        EXPECT_EQ(block->Header.IDBlock, 4u);
    }
    TBytes vote = ImageOf<TMainBlockV0>(4);
    // The kind is the byte after the 8-byte block number.
    vote[8] = 7;  // VoteRequest has no class
    EXPECT_FALSE(BytesToBaseBlock(vote));
    // The loop compares only bytes and numbers, so this cast is what shows that version 1 gives
    // the V1 class. The temporary pointer lives until the end of the statement, long enough for
    // the cast.
    EXPECT_TRUE(dynamic_cast<TMainBlockV1*>(BytesToBaseBlock(ImageOf<TMainBlockV1>(4, 1)).get()));
}

TEST(TChainPair, ReaderTable) {
    TMainBlockV0 main = MainNaming(3, 8);
    main.Header.IDBlock = 21;
    const TBytes mainImage = main.GetData();
    const TBytes transfer = ImageOf<TTransferBlockV0>(8);
    const TBytes size223 = WordToBytes(223), size226 = WordToBytes(226), size0 = WordToBytes(0);

    TChainPair built;
    built.SetMainBlock(std::make_shared<TMainBlockV0>(main));
    built.SetChainBlock(BytesToBaseBlock(transfer));
    const TBytes pair = built.ToBytes();
    // 2 + 223 for the main block and 2 + 226 for the transfer block make 453.
    ASSERT_EQ(pair.size(), 453u);
    EXPECT_EQ(built.Len(), 453);
    EXPECT_EQ(pair, Entry(size223, mainImage, size226, transfer));

    struct Case {
        const char* name;
        TBytes in;
        bool main;
        bool chain;
    };
    // What matters is whether the stated bytes are there. A sub-chain image running past the data
    // drops both blocks, yet one that is complete but unusable, by length or kind, costs only
    // itself. The second size may be missing: 225 bytes in all are too few, while 226, with a
    // single byte after the main block, already give the main block.
    const Case cases[] = {
        {"two bytes", size223, false, false},
        {"SizeMain + 2 bytes", Entry(size223, mainImage, {}, {}), false, false},
        {"one byte after the main block", Entry(size223, mainImage, TBytes{5}, {}), true, false},
        {"SizeChain 0", Entry(size223, mainImage, size0, {}), true, false},
        {"a transfer pair", pair, true, true},
        {"sub-chain image cut short", TBytes(pair.begin(), pair.end() - 1), false, false},
        {"main image past the data", Entry(WordToBytes(400), mainImage, size0, {}), false, false},
        {"main image one byte short",
         Entry(WordToBytes(222), TBytes(mainImage.begin(), mainImage.end() - 1), size0, {}), false, false},
        {"sub-chain image one byte short",
         Entry(size223, mainImage, WordToBytes(225), TBytes(transfer.begin(), transfer.end() - 1)), true, false},
        {"sub-chain image of unknown kind", Entry(size223, mainImage, WordToBytes(226), [&] {
             TBytes t = transfer;
             t[8] = 9;
             return t;
         }()), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TChainPair p = TChainPair::FromBytes(c.in);
        EXPECT_EQ(p.MainBlock() != nullptr, c.main);
        // Numbers and kind are filled in only together with their block, so a dropped block leaves
        // zeros and an empty chain header.
        EXPECT_EQ(p.FBlockIDMainChain, c.main ? 21u : 0u);
        EXPECT_EQ(p.ChainBlock() != nullptr, c.chain);
        EXPECT_EQ(p.FBlockIDChain, c.chain ? 8u : 0u);
        EXPECT_EQ(p.FTypeChain, c.chain ? 3 : 0);
        EXPECT_EQ(p.GetChainHeader(), c.chain ? p.ChainBlock()->Header : THeader{});
    }
    EXPECT_EQ(TChainPair::FromBytes(pair).ToBytes(), pair);
    EXPECT_TRUE(TChainPair{}.ToBytes().empty());
    EXPECT_EQ(TChainPair{}.Len(), 0);
    // A word needs two bytes, so offset 2 of three bytes reads as 0. Offset 1 reads 02 03, low
    // byte first, as 0x0302.
    EXPECT_EQ(ReadWordAt(TBytes{1, 2, 3}, 2), 0);
    EXPECT_EQ(ReadWordAt(TBytes{1, 2, 3}, 1), 0x0302);
    // Adding 2 to this offset would wrap round to 1 and seem to fit; the range check has to
    // withstand that.
    EXPECT_EQ(ReadWordAt(TBytes{1, 2, 3}, UINT64_MAX), 0);
}

TEST_F(BatchRecordsTest, SetIDRebuildsStoredPairs) {
    TBlockChainCore core;
    const TLinkChain& link = core.LinkChain();

    TVotingResultBlockV0 vote;
    vote.Header.TypeBlock = TTypesChain::VotingResults;
    Append(*link.VotingResultChain, vote);
    // After the genesis block, main block 1 names a stored vote, main block 2 a transfer that was
    // never written, and main block 3 uses kind 0.
    TMainBlockV0 toVote = MainNaming(5, 1);
    Append(*link.MainChain, toVote);
    TMainBlockV0 toMissing = MainNaming(3, 5);
    Append(*link.MainChain, toMissing);
    TMainBlockV0 toMain = MainNaming(0, 1);  // kind 0: no sub-chain block
    Append(*link.MainChain, toMain);

    // One pair serves all the calls below, so each SetID must also drop what the previous one
    // left.
    TChainPair p;
    p.SetID(link, 0);
    ASSERT_TRUE(p.MainBlock());
    EXPECT_EQ(p.MainBlock()->Header.IDBlock, 0u);
    EXPECT_FALSE(p.ChainBlock());
    EXPECT_EQ(p.FTypeChain, 0);
    EXPECT_EQ(p.ToBytes().size(), 227u);  // SizeMain 223, SizeChain 0

    p.SetID(link, 1);
    ASSERT_TRUE(p.MainBlock() && p.ChainBlock());
    EXPECT_EQ(p.FTypeChain, 5);
    EXPECT_EQ(p.FBlockIDChain, 1u);
    // Append hashed this vote in place, so its image equals the stored one.
    EXPECT_EQ(p.ChainBlock()->GetData(), vote.GetData());
    EXPECT_EQ(TChainPair::FromBytes(p.ToBytes()).ToBytes(), p.ToBytes());

    p.SetID(link, 3);
    EXPECT_TRUE(p.MainBlock());
    EXPECT_FALSE(p.ChainBlock());

    // Block 3 is the last, so 4 is not stored: the pair keeps the number asked for, holds no
    // blocks and does not throw.
    p.SetID(link, 4);
    EXPECT_EQ(p.FBlockIDMainChain, 4u);
    EXPECT_FALSE(p.MainBlock());
    EXPECT_FALSE(p.ChainBlock());

    TLinkChain partial = link;
    // One missing chain is enough for SetID to load nothing, not even the number, although the
    // main chain is there and block 1 exists.
    partial.MinedChain = nullptr;
    p.SetID(partial, 1);
    EXPECT_FALSE(p.MainBlock());
    EXPECT_EQ(p.FBlockIDMainChain, 0u);

    try {
        // A main block whose named block is missing is an error, unlike a missing main block.
        // SetID puts its own prefix before the message of GetChainBlock, and only the start is
        // compared because the inner text follows.
        p.SetID(link, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        const std::string prefix = "TChainPair.SetID ERROR: TChainPair.GetChainBlock TypeChain: 3 IDBlock: 5 ERROR: ";
        EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
    }
    for (uint8_t kind : {0, 7, 9, 13}) {
        TChainPair q;
        // GetChainBlock is called without SetID here, so the links must be set by hand.
        q.FLinkChain = link;
        try {
            q.GetChainBlock(kind, 1);
            FAIL() << int{kind};
        } catch (const std::runtime_error& e) {
            const std::string prefix =
                "TChainPair.GetChainBlock TypeChain: " + std::to_string(kind) + " IDBlock: 1 ERROR: ";
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
        }
        // The kind is stored before the lookup fails, so it stays set after the exception.
        EXPECT_EQ(q.FTypeChain, kind);
    }
}

TEST_F(BatchRecordsTest, BlocksHoldTheNewestOfEachChain) {
    TBlockChainCore core;
    const TLinkChain& link = core.LinkChain();
    TVotingResultBlockV0 vote;
    vote.Header.TypeBlock = TTypesChain::VotingResults;
    Append(*link.VotingResultChain, vote);

    TBlocks blocks(link);
    EXPECT_EQ(blocks.LinkChain(), link);
    // The constructor keeps the links but loads no blocks; SetLastBlocks has to be called for
    // that.
    EXPECT_FALSE(blocks.GetBlock(TTypesChain::Main));
    blocks.SetLastBlocks(link);
    // Kinds 7 and 9 are left out, having no block here. Only the voting chain was added to, so its
    // newest block is 1 and the others are still at 0.
    for (uint8_t v : {0, 1, 2, 3, 4, 5, 6, 8, 10, 11, 12}) {
        const auto kind = static_cast<TTypesChain>(v);
        SCOPED_TRACE(int{v});
        ASSERT_TRUE(blocks.GetBlock(kind));
        EXPECT_EQ(blocks.GetBlock(kind)->Header.TypeBlock, kind);
        EXPECT_EQ(blocks.GetBlock(kind)->Header.IDBlock, kind == TTypesChain::VotingResults ? 1u : 0u);
    }
    const TBlockRef held = blocks.GetBlock(TTypesChain::Main);
    // Kinds without a slot are ignored when set and give null when read, even for a value outside
    // the enum such as 200.
    blocks.SetBlock(TTypesChain::FastIndex, held);
    blocks.SetBlock(TTypesChain::VoteRequest, held);
    EXPECT_FALSE(blocks.GetBlock(TTypesChain::FastIndex));
    EXPECT_FALSE(blocks.GetBlock(TTypesChain::VoteRequest));
    EXPECT_FALSE(blocks.GetBlock(static_cast<TTypesChain>(200)));
    // The slot follows the kind passed in, not the block's own type: a main block is held under
    // Mined.
    blocks.SetBlock(TTypesChain::Mined, held);
    EXPECT_EQ(blocks.GetBlock(TTypesChain::Mined), held);
    blocks.Clear();
    EXPECT_FALSE(blocks.GetBlock(TTypesChain::Mined));
    // The same block sat under both Main and Mined, so a count of 1 shows that Clear released
    // both.
    EXPECT_EQ(held.use_count(), 1);  // the caller's reference alone

    TLinkChain partial = link;
    // With one chain missing the links are dropped as a whole, not kept in part.
    partial.TokensChain = nullptr;
    TBlocks fromPartial(partial);
    EXPECT_TRUE(fromPartial.LinkChain().IsEmpty());
}

TEST_F(BatchRecordsTest, MemoryChainsOpenTheirLogsAndClear) {
    TBlockChainCore core;
    {
        TMemoryChains memory(core.LinkChain());
        EXPECT_EQ(memory.LinkChain(), core.LinkChain());
        EXPECT_TRUE(memory.arrayChainPair().empty());
        EXPECT_TRUE(memory.BuferHeader().IsEmpty());
        EXPECT_EQ(memory.CountMainBlocks(), 0);
        // Clearing an object that never held a batch must be harmless.
        memory.Clear();
        EXPECT_TRUE(memory.arrayChainPair().empty());
    }
    const std::string logs = Paths.load()->GetPathLog();
    for (const char* name : {"BlockChain.MemoryChains.log", "TMemoryChains.GetBlocks.log", "TMemoryChains.Parse.log"})
        EXPECT_TRUE(std::filesystem::exists(logs + "/" + name)) << name;
    // The log is reached through a free function, not through the object, which is gone by now;
    // its path must still lie in the current log folder.
    EXPECT_EQ(MemoryChainsLog().LogsPath(), logs + "/BlockChain.MemoryChains.log");
}
