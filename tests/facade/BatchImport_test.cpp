// The import of block batches: forged and damaged batches write nothing, a
// pair is written whole or not at all, and a failed flush leaves no main
// block naming a block that is not stored.
#include <gtest/gtest.h>

#include <functional>

#include "AppCore/CryptoCore/Sha256.h"
#include "NodeFixture.h"
#include "chain/CommissionChain.h"
#include "chain/MultiSignChain.h"
#include "facade/BatchBody.h"
#include "facade/BlockCheck.h"
#include "facade/BytesToBaseBlock.h"
#include "support/FileSizeLimit.h"

namespace {

// One entry of a batch: the two images (the second empty when there is none).
struct TEntry {
    TBytes main, chain;
};

// Offsets in a block image.
constexpr size_t kHash = 10, kWitness = 50, kRecord = THeader::Size;
constexpr size_t kAmount = kRecord + 24;    // transfer: after time, from, to
constexpr size_t kHashBlock = kRecord + 5;  // main record: after kind and number

std::vector<TEntry> Entries(const TBytes& batch) {
    const TBuferHeader header = TBuferHeader::FromBytes(batch);
    ByteReader r(TByteView(batch).subspan(header.Len(), static_cast<size_t>(header.BuferSize)));
    std::vector<TEntry> entries;
    while (!r.AtEnd()) {
        r.Read<uint16_t>();
        TEntry e;
        e.main = r.ReadBytes(r.Read<uint16_t>());
        e.chain = r.ReadBytes(r.Read<uint16_t>());
        entries.push_back(e);
    }
    EXPECT_TRUE(r.Ok());
    return entries;
}

TBytes Body(const std::vector<TEntry>& entries) {
    ByteWriter w;
    for (const TEntry& e : entries) {
        // An entry of no blocks is written as PairLen 0: an empty pair.
        if (e.main.empty() && e.chain.empty()) {
            w.Put(uint16_t{0});
            continue;
        }
        w.Put(static_cast<uint16_t>(e.main.size() + e.chain.size() + 4));
        w.Put(static_cast<uint16_t>(e.main.size()));
        w.PutBytes(e.main);
        w.Put(static_cast<uint16_t>(e.chain.size()));
        w.PutBytes(e.chain);
    }
    return w.Take();
}

// A batch of the entries, sealed as its maker would.
TBytes Seal(const std::vector<TEntry>& entries) { return SealBatch(0, 0, 0, Body(entries)); }

void PutU64(TBytes& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutHash(TBytes& b, size_t at, const THash& h) { std::copy(h.data.begin(), h.data.end(), b.begin() + at); }
THash HashAt(const TBytes& b, size_t at) { return THash::FromBytes(TByteView(b).subspan(at, 32)); }
// CurrentHash := SHA-256(previous hash + record), as an honest maker hashes.
void Rehash(TBytes& image, const THash& previous) {
    PutHash(image, kHash, Sha256Hash(previous + TByteView(image).subspan(kRecord)));
}

// Node A built by an initial speaker up to main block 14; node B holds the
// same chains, imported. A's batch approves three transfers of account 2 as
// account 1: main blocks 15 to 17 with transfer blocks.
struct ImportTest : NodeTest {
    TNode a{Folder("A")};
    std::unique_ptr<TNode> b;
    TBytes batch;

    ImportTest() {
        Bootstrap(a);
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(0), 1, 2, 10, kCoin), Wallet(0)));
        BeValidator();
        EXPECT_EQ(a.Last(TTypesChain::Main), 14u);
        b = NewNode("B");
        for (uint64_t amount : {1, 2, 3})
            EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(1), 2, 3, amount, kCoin), Wallet(0)));
        TMemoryChains approval(a.Link());
        std::string error;
        EXPECT_EQ(approval.ApproveAllCachedToBytes(1, Wallet(0).PrivKey, error), 3);
        batch = approval.arrayChainPairToBytes();
    }
    // A node holding A's chains as they are now.
    std::unique_ptr<TNode> NewNode(const std::string& name) {
        auto node = std::make_unique<TNode>(Folder(name));
        EXPECT_TRUE(node->Import(a.Export(1)));
        a.Select();
        return node;
    }
    THash Last(const TNode& node, TTypesChain kind) const { return node.Link().ChainOf(kind)->GetLastBlockHash(); }
};

}  // namespace

TEST_F(ImportTest, ForgedBatchesWriteNothing) {
    const std::vector<TEntry> good = Entries(batch);
    ASSERT_EQ(good.size(), 3u);
    const THash mainBefore = Last(*b, TTypesChain::Main), transferBefore = Last(*b, TTypesChain::Transfers);
    using TForge = std::function<void(std::vector<TEntry>&)>;
    auto witness = [](uint64_t w) { return TForge([w](auto& e) { PutU64(e[0].main, kWitness, w); }); };
    struct Case {
        const char* name;
        TForge forge;
        std::string reason;  // a part of AError
    } cases[] = {
        {"a version-1 amount changed", [](auto& e) { PutU64(e[0].chain, kAmount, 3); }, "Bad CurrentHash"},
        {"a version-1 amount changed, hashes made again",
         [&](auto& e) {
             PutU64(e[0].chain, kAmount, 3);
             Rehash(e[0].chain, transferBefore);
             PutHash(e[0].main, kHashBlock, HashAt(e[0].chain, kHash));
             Rehash(e[0].main, mainBefore);
         },
         "Bad OwnerSign"},
        {"a mismatched pair", [](auto& e) { std::swap(e[0].chain, e[1].chain); }, "does not name"},
        {"a witness past the accounts", witness(4), "has no account"},
        {"a witness at 2^31", witness(uint64_t{1} << 31), "has no account"},
        {"the all-ones witness", witness(~uint64_t{0}), "has no account"},
        {"a witness with an account but not the signer", witness(2), "Bad Sign"},
        {"a gap", [](auto& e) { e.erase(e.begin()); }, "TypeChain: 0 LastIDBlock: 14 IDBlock: 16"},
        {"main 15 without its block", [](auto& e) { e[0].chain.clear(); }, " ChainBlock = nil MainBlock Header: "},
        {"no main block",
         [](auto& e) {
             e[0].main.clear();
             e[0].chain.clear();
         },
         " MainBlock = nil "},
        {"a stored block changed",
         [](auto& e) {
             e.insert(e.begin(), e[0]);
             PutU64(e[0].main, 0, 14);
         },
         " NOT EQUAL"},
    };
    const auto files = b->Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TEntry> entries = good;
        c.forge(entries);
        std::string error;
        EXPECT_FALSE(b->Import(Seal(entries), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(b->Last(TTypesChain::Main), 14u);
    }
    EXPECT_EQ(b->Files(), files);

    // The same batch, as made, is taken; a second time it writes nothing new.
    EXPECT_TRUE(b->Import(batch));
    EXPECT_TRUE(a.Import(batch));
    ExpectSameFiles(a, *b);
    const auto written = b->Files();
    EXPECT_TRUE(b->Import(batch));
    EXPECT_EQ(b->Files(), written);
    EXPECT_EQ(b->Balance(3, kCoin), 6u);
}

TEST_F(ImportTest, DamagedBuffersAreRefusedWithoutAReason) {
    const std::vector<TEntry> good = Entries(batch);
    const TBytes body = Body(good);
    const size_t headerLen = TBuferHeader::FromBytes(batch).Len();
    auto withSize = [&](int32_t size) {
        TBytes b = batch;
        for (int i = 0; i < 4; ++i) b[34 + i] = static_cast<uint8_t>(static_cast<uint32_t>(size) >> (8 * i));
        return b;
    };
    auto sealed = [](TBytes body) { return SealBatch(0, 0, 0, body); };
    TBytes flipped = batch;
    flipped[headerLen + 300] ^= 1;
    TBytes longEntry = body;
    longEntry[0] += 1;  // PairLen one past the pair
    TBytes shortEntry = body;
    shortEntry[0] -= 1;
    struct Case {
        const char* name;
        TBytes buffer;
    } cases[] = {
        {"empty", {}},
        {"header only", TBytes(batch.begin(), batch.begin() + static_cast<ptrdiff_t>(headerLen))},
        {"a body byte changed", flipped},
        {"a negative body size", withSize(-1)},
        {"a body past the end", withSize(static_cast<int32_t>(body.size() + 1))},
        {"a byte after the last entry", sealed(Concat(body, {0}))},
        {"an entry longer than its pair", sealed(Concat(longEntry, {0}))},
        {"an entry shorter than its pair", sealed(shortEntry)},
        {"an empty header", TBytes(71, 0)},
    };
    const auto files = b->Files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = "x";
        EXPECT_FALSE(b->Import(c.buffer, error));
        EXPECT_EQ(error, "");
    }
    for (size_t n = 0; n < batch.size(); ++n) {
        std::string error = "x";
        ASSERT_FALSE(b->Import(TBytes(batch.begin(), batch.begin() + static_cast<ptrdiff_t>(n)), error)) << n;
        ASSERT_EQ(error, "") << n;
    }
    EXPECT_EQ(b->Files(), files);
}

TEST_F(ImportTest, BuffersOlderThanTenMinutesNeedForce) {
    platform::ManualClock clock(platform::UnixMillisNow());
    clock.Advance(11 * 60 * 1000);
    std::string error;
    EXPECT_FALSE(b->Import(batch, error));
    EXPECT_EQ(b->Last(TTypesChain::Main), 14u);
    EXPECT_TRUE(b->Import(batch, error, true)) << error;
    EXPECT_EQ(b->Last(TTypesChain::Main), 17u);
}

TEST_F(ImportTest, WitnessZeroIsTakenUnchecked) {
    // A wallet without an account signs as account 0, whose key is all zero.
    EXPECT_TRUE(Intake(a, TTypesChain::Transfers, TransferRecord(Wallet(1), 2, 3, 4, kCoin), Wallet(0)));
    TMemoryChains approval(a.Link());
    std::string error;
    ASSERT_EQ(approval.ApproveAllCachedToBytes(0, Wallet(3).PrivKey, error), 1) << error;
    const TBytes byZero = approval.arrayChainPairToBytes();
    ASSERT_EQ(approval.arrayChainPair()[0].MainBlock()->Header.WitnessID, 0u);
    EXPECT_TRUE(b->Import(byZero));
    EXPECT_EQ(b->Balance(3, kCoin), 4u);
}

TEST_F(ImportTest, AFailedSubChainFlushLeavesNoMainBlockOfTheBatch) {
    const std::string transfers = b->Link().TransfersChain->Path();
    {
        // The transfer chain's file cannot grow: its flush fails.
        FileSizeLimit full(std::filesystem::file_size(transfers));
        std::string error;
        EXPECT_FALSE(b->Import(batch, error));
        EXPECT_NE(error.find("Flush"), std::string::npos) << error;
    }
    EXPECT_EQ(b->Last(TTypesChain::Main), 14u);
    EXPECT_EQ(b->Last(TTypesChain::Transfers), a.Last(TTypesChain::Transfers));
    b->Open();
    EXPECT_EQ(b->Last(TTypesChain::Main), 14u);
    // The batch is taken whole once the disk has room.
    EXPECT_TRUE(b->Import(batch));
    EXPECT_EQ(b->Last(TTypesChain::Main), 17u);
    EXPECT_EQ(b->Balance(3, kCoin), 6u);
}

TEST_F(ImportTest, ABlockCheckedAloneFollowsTheSameRules) {
    const std::vector<TEntry> entries = Entries(batch);
    const auto main = BytesToBaseBlock(entries[0].main), chain = BytesToBaseBlock(entries[0].chain);
    std::string reason;
    EXPECT_TRUE(fnCheckBlock(b->Link(), *main, reason)) << reason;
    EXPECT_TRUE(fnCheckBlock(b->Link(), *chain, reason)) << reason;
    // The next but one of each chain is a gap.
    EXPECT_FALSE(fnCheckBlock(b->Link(), *BytesToBaseBlock(entries[1].main), reason));
    EXPECT_FALSE(fnCheckBlock(b->Link(), *BytesToBaseBlock(entries[1].chain), reason));
    // The stored genesis block agrees with itself.
    EXPECT_TRUE(fnCheckBlock(b->Link(), *b->Link().GetBlock(TTypesChain::Accounts, 0), reason)) << reason;
}

TEST_F(ImportTest, ExportsCoverStoredRangesOnly) {
    const uint64_t last = a.Last(TTypesChain::Main);
    struct Case {
        uint64_t begin, end;
        size_t pairs;  // 0: no buffer
    } cases[] = {{0, 0, 1}, {1, last, last}, {last, last, 1}, {3, 2, 0}, {1, last + 1, 0}, {last + 1, last + 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.begin) + " to " + std::to_string(c.end));
        TMemoryChains exporter(a.Link());
        const TBytes buffer = exporter.GetBlocksIntervalToBytes(c.begin, c.end);
        if (c.pairs == 0) {
            EXPECT_TRUE(buffer.empty());
            continue;
        }
        const TBuferHeader header = TBuferHeader::FromBytes(buffer);
        EXPECT_EQ(header.IDIntervalBegin, c.begin);
        EXPECT_EQ(header.IDIntervalEnd, c.end);
        EXPECT_EQ(header.CountBlocksMain, last);
        const std::vector<TEntry> entries = Entries(buffer);
        ASSERT_EQ(entries.size(), c.pairs);
        // The main genesis block names no block.
        EXPECT_EQ(entries[0].chain.empty(), c.begin == 0);
        for (const TEntry& e : entries) EXPECT_EQ(e.main.size(), 223u);
    }
}

namespace {

// A transfer chain whose fast index refuses the n-th block it is given, so
// that block is not stored.
class TRefusingTransfers : public TTransferChain {
public:
    int refuseAt = 0;

protected:
    bool AddToFastIndex(TByteView AData) override {
        return ++calls_ != refuseAt && TTransferChain::AddToFastIndex(AData);
    }

private:
    int calls_ = 0;
};

}  // namespace

TEST_F(ImportTest, ASubChainBlockNotStoredTakesItsMainBlockBack) {
    const uint64_t transfers = b->Last(TTypesChain::Transfers);
    b->core.reset();
    b->Select();
    {
        TMainChain main;
        TAccountChain accounts;
        TMultiSignChain multiSigns;
        TVotingResultChain votes;
        TCommissionChain commissions;
        TTokensChain tokens;
        TRefusingTransfers refusing;
        TMiningChain mining;
        TServiceChain services;
        TServiceResultChain results;
        TMinedChain mined;
        const TLinkChain link{&main,     &accounts, &multiSigns, &votes,   &commissions, &tokens,
                              &refusing, &mining,   &services,   &results, &mined};
        refusing.refuseAt = 2;  // the transfer of the second pair
        TMemoryChains import(link);
        import.ParseBufer2(batch, false);
        std::string error;
        EXPECT_FALSE(import.SetNewBlocks(error));
        // The first pair is written whole, the second not at all.
        EXPECT_EQ(main.GetLastBlockID(), 15u);
        EXPECT_EQ(refusing.GetLastBlockID(), transfers + 1);
    }
    b->Open();
    EXPECT_EQ(b->Last(TTypesChain::Main), 15u);
    EXPECT_EQ(b->Last(TTypesChain::Transfers), transfers + 1);
    // A retry writes what is missing and nothing twice.
    EXPECT_TRUE(b->Import(batch));
    EXPECT_EQ(b->Last(TTypesChain::Main), 17u);
    EXPECT_EQ(b->Balance(3, kCoin), 6u);
}
