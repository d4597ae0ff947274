// A write or a sync that fails in the middle of a batch, injected into one
// file of a chain with a fast index: after the failure, after a crash at that
// moment, after more batches and after a reopen, the chain holds exactly the
// blocks whose flush answered true, and its fast index equals a replay of
// them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Notifyer.h"
#include "chain/AccountChain.h"
#include "chain/ChainNames.h"
#include "chain/ServiceChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "FaultInjection.h"
#include "TestKind.h"

namespace {

using platform::FileOp;

// Hashes a key whose bytes are all k. ImageOf fills its account key the same way, so the lookups
// in the checks can rebuild the address without storing it.
THash AddressOf(int k) {
    TPublicKey key;
    key.data.fill(static_cast<uint8_t>(k));
    return Sha256Hash(key.View());
}
TSymbol SymbolOf(int k) { return TSymbol::FromString(std::string(1, static_cast<char>('A' + k))); }
TName ServiceNameOf(int k) { return TName::FromString("service" + std::to_string(k)); }

// The transfers written as images 1 to 4: the second is the one whose batch
// fails; the fourth changes a stored balance and adds a pair.
struct TTransfer {
    uint64_t from, to, amount;
};
// Entry 0 is a placeholder, so that the index equals the image number. Replaying all four leaves
// accounts 1 to 4 with 80, 50, 30 and 20; without image 2, account 2 has no balance record at all.
const TTransfer kTransfers[] = {{0, 0, 0}, {0, 1, 100}, {0, 2, 50}, {0, 3, 30}, {1, 4, 20}};

// Builds the unsigned image k of the given kind. The previous hash stays zero because WriteAs
// supplies the real one when it signs. A name that matches none of the three tests yields a
// transfer.
TBytes ImageOf(const char* kind, int k) {
    // Held as a string so that the comparisons below go by content and not by pointer.
    const std::string name = kind;
    if (name == ChainNames::Accounts) {
        TAccountTrxV0 t;
        t.AccountInfo.PublicKey.data.fill(static_cast<uint8_t>(k));
        t.AccountInfo.Address = AddressOf(k);
        return TAccountBlockV0(t, THash{}).GetData();
    }
    if (name == ChainNames::Tokens) {
        TTokensTrxV0 t;
        t.TokensInfo.Symbol = SymbolOf(k);
        t.TokensInfo.Decimals = 2;
        return TTokensBlockV0(t, THash{}).GetData();
    }
    if (name == ChainNames::Service) {
        TServiceV0 t;
        t.ServiceInfo.Owner = 3;
        t.ServiceInfo.Name = ServiceNameOf(k);
        return TServiceBlockV0(t, THash{}).GetData();
    }
    TTransferTrxV0 t;
    t.TransferInfo.DirectFrom = kTransfers[k].from;
    t.TransferInfo.DirectTo = kTransfers[k].to;
    t.TransferInfo.Amount = kTransfers[k].amount;
    t.TransferInfo.TokenID = 1;
    return TTransferBlockV1(t, THash{}).GetData();
}

// Parses the image and signs it onto the chain's current tip, so a block links to whatever was
// kept before it: after image 2 is dropped, image 3 becomes block 2. True here does not mean
// stored; only the later Flush answers that.
template <class Block>
bool WriteAs(TBaseChain& chain, const TBytes& image) {
    Block b;
    if (!b.SetData(image) || !TestSign(b, chain.GetLastBlockHash(), chain.GetLastBlockID())) return false;
    return chain.WriteApprovedBlock(b);
}

// One row per chain kind, with the type-specific steps behind plain functions so that the tests
// can loop over all kinds.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<TBaseChain>()> open;
    std::function<bool(TBaseChain&, const TBytes&)> write;
    // Checks the fast index against the images acked[0..] as blocks 1...
    std::function<void(TBaseChain&, const std::vector<int>& acked)> check;
};

// Returns a factory, not a chain: each call constructs a new object over the files that are
// current at that moment, which is how the tests reopen a chain.
template <class Chain>
std::function<std::unique_ptr<TBaseChain>()> Opener() {
    return [] { return std::make_unique<Chain>(); };
}

// The order matters: ADroppedBatchRaisesNoEvent takes the transfer row by its index, 3.
const Kind kKinds[] = {
    {ChainNames::Accounts, Opener<TAccountChain>(), WriteAs<TAccountBlockV0>,
     [](TBaseChain& c, const std::vector<int>& acked) {
         auto& a = static_cast<TAccountChain&>(c);
         for (int k = 1; k <= 4; ++k) {
             const auto at = std::find(acked.begin(), acked.end(), k);
             // A block's ID is its position among the kept images plus one, as block 0 is the
             // genesis. With acked {1, 3, 4}, image 3 sits at position 1 and has ID 2. An unknown
             // address is expected to give UINT64_MAX, while tokens and services give 0.
             const uint64_t id = at == acked.end() ? UINT64_MAX : static_cast<uint64_t>(at - acked.begin()) + 1;
             EXPECT_EQ(a.GetID(AddressOf(k)), id) << "image " << k;
             if (id != UINT64_MAX) {
                 EXPECT_EQ(a.GetName(id), AddressOf(k)) << "image " << k;
             }
         }
         // The slot after the last kept block must be empty, or a dropped batch has left a record
         // behind.
         EXPECT_EQ(a.GetName(acked.size() + 1), THash{});
     }},
    {ChainNames::Tokens, Opener<TTokensChain>(), WriteAs<TTokensBlockV0>,
     [](TBaseChain& c, const std::vector<int>& acked) {
         auto& t = static_cast<TTokensChain&>(c);
         for (int k = 1; k <= 4; ++k) {
             const auto at = std::find(acked.begin(), acked.end(), k);
             const uint64_t id = at == acked.end() ? 0 : static_cast<uint64_t>(at - acked.begin()) + 1;
             EXPECT_EQ(t.GetIDToken(SymbolOf(k)), id) << "image " << k;
         }
         EXPECT_EQ(t.GetTokenName(acked.size() + 1), TSymbol{});
     }},
    {ChainNames::Service, Opener<TServiceChain>(), WriteAs<TServiceBlockV0>,
     [](TBaseChain& c, const std::vector<int>& acked) {
         auto& s = static_cast<TServiceChain&>(c);
         for (int k = 1; k <= 4; ++k) {
             const auto at = std::find(acked.begin(), acked.end(), k);
             const uint64_t id = at == acked.end() ? 0 : static_cast<uint64_t>(at - acked.begin()) + 1;
             EXPECT_EQ(s.GetIDService(ServiceNameOf(k).ToString()), id) << "image " << k;
         }
     }},
    {ChainNames::Transfers, Opener<TTransferChain>(), WriteAs<TTransferBlockV1>,
     [](TBaseChain& c, const std::vector<int>& acked) {
         auto& t = static_cast<TTransferChain&>(c);
         std::map<uint64_t, uint64_t> want;  // account -> balance of token 1
         for (int k : acked) {
             const TTransfer& x = kTransfers[k];
             // Account 0 is a source without a balance, so it is not debited. The subtraction is
             // unsigned and needs the credit first: image 1 gives account 1 its 100 before image 4
             // takes 20.
             if (x.from != 0) want[x.from] -= x.amount;
             want[x.to] += x.amount;
         }
         for (uint64_t account = 1; account <= 4; ++account) {
             const auto it = want.find(account);
             EXPECT_EQ(t.GetBalance(account, 1), it == want.end() ? 0 : it->second) << "account " << account;
         }
         // One record per pair, and only the pairs a replay makes.
         std::map<std::pair<uint64_t, uint64_t>, int> pairs;
         for (const TBalancesIndex& e : t.FastIndex().Entries()) ++pairs[{e.AccountID, e.TokenID}];
         // With acked {1, 3, 4} the accounts are 1, 3 and 4, so four pairs are expected. The loop
         // below then catches a pair that was appended twice instead of updated.
         EXPECT_EQ(pairs.size(), want.size() + 1) << "record 0 and one per account";
         for (const auto& [pair, n] : pairs) EXPECT_EQ(n, 1) << pair.first;
     }},
};

// One failure to inject: operation number nth of kind op on one file, counted from the moment the
// injector is created.
struct Fault {
    const char* what;
    const char* file;  // "data", "index", "fast", "fastindex", "state"
    FileOp op;
    int nth;
    bool sticky;
    bool batchKept;  // what the failing batch's Flush answers
};

// Only the data file decides whether a batch is kept. Its four rows expect Flush to answer false;
// a fault in an index, fast-index or state file must still answer true, with the lookups staying
// correct.
const Fault kFaults[] = {
    {"data file write", "data", FileOp::Write, 1, false, false},
    {"data file write on a full disk", "data", FileOp::Write, 1, true, false},
    {"data file sync", "data", FileOp::Sync, 1, false, false},
    {"data file sync and the cut after it", "data", FileOp::Sync, 1, true, false},
    {"index file write", "index", FileOp::Write, 1, false, true},
    {"index file sync", "index", FileOp::Sync, 1, false, true},
    {"fast-index data write", "fast", FileOp::Write, 1, false, true},
    {"fast-index data sync", "fast", FileOp::Sync, 1, false, true},
    {"fast-index index write", "fastindex", FileOp::Write, 1, false, true},
    {"fast-index index sync", "fastindex", FileOp::Sync, 1, false, true},
    {"state marked unfinished", "state", FileOp::Write, 1, false, true},
    {"state marked finished", "state", FileOp::Write, 2, false, true},
    {"state sync", "state", FileOp::Sync, 1, false, true},
};

struct FlushFailureTest : ChainFixture {
    // Maps the table's short file name to a full path. FaultInjection compares paths as exact
    // strings, so a different spelling of the same file would never match.
    std::string FileOf(const Kind& kind, const std::string& file) const {
        if (file == "data") return ChainFile(kind.name);
        if (file == "index") return ChainFile(kind.name) + "Index";
        if (file == "fast") return FastFile(kind.name);
        if (file == "fastindex") return FastFile(kind.name) + "Index";
        return FastFile(kind.name) + "State";
    }

    // The blocks and the fast index of `chain` against the acknowledged images.
    void Check(const Kind& kind, TBaseChain& chain, const std::vector<int>& acked) {
        // The genesis is block 0, so the last ID equals the number of kept images. A failed ASSERT
        // leaves only this helper; the calling test goes on.
        ASSERT_EQ(chain.GetLastBlockID(), acked.size());
        for (size_t i = 0; i < acked.size(); ++i) {
            const auto block = chain.GetBlock(i + 1);
            ASSERT_TRUE(block) << i + 1;
            const TBytes image = ImageOf(kind.name, acked[i]);
            // The header is skipped because signing filled it in after ImageOf built the image;
            // the rest must match byte for byte.
            EXPECT_EQ(block->GetDataWithoutHeader(), TBytes(image.begin() + THeader::Size, image.end())) << i + 1;
        }
        kind.check(chain, acked);
    }

    // Opens a copy of the work folder as it is on disk now, as a crash at
    // this moment would leave it, and checks it.
    void CheckCrashCopy(const Kind& kind, const std::vector<int>& acked) {
        namespace fs = std::filesystem;
        // The copy lies beside the test folder, not inside it, so the recursive copy can't run
        // into its own output.
        const fs::path copy = dir.path.string() + "_crash";
        fs::remove_all(copy);
        fs::copy(WorkPath, copy, fs::copy_options::recursive);  // made by the copy
        // The live chain stays open on the original folder while WorkPath points at the copy, so
        // the old value has to be put back before the test goes on.
        const std::string work = WorkPath;
        WorkPath = copy.string();
        UseNet(TNET::TESTNET);
        {
            // The inner scope closes the reopened chain before WorkPath is switched back and its
            // folder is removed.
            auto reopened = kind.open();
            Check(kind, *reopened, acked);
        }
        WorkPath = work;
        UseNet(TNET::TESTNET);
        fs::remove_all(copy);
    }
};

}  // namespace

// Runs each kind against each fault: ten faults for three kinds and all thirteen for transfers, 43
// runs. Each run keeps one good batch, breaks the second, then writes two more, checking the live
// chain and a crash copy along the way and a reopened chain at the end.
TEST_F(FlushFailureTest, AFailedWriteOrSyncLosesNothingAcknowledged) {
    const std::string base = WorkPath;
    int run = 0;
    for (const Kind& kind : kKinds) {
        for (const Fault& fault : kFaults) {
            if (std::string(fault.file) == "state" && std::string(kind.name) != ChainNames::Transfers) continue;
            SCOPED_TRACE(std::string(kind.name) + ": " + fault.what);
            // Each run gets its own numbered folder, so no run opens files that an earlier fault
            // has touched.
            WorkPath = base + "/" + std::to_string(++run);
            std::filesystem::create_directories(WorkPath);
            UseNet(TNET::TESTNET);
            std::vector<int> acked;
            auto chain = kind.open();
            // With a longer interval the second flush might not touch the index and state files,
            // and their faults would not be met.
            chain->SetCheckpointInterval(1, 1);  // every batch reaches every file
            ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, 1)));
            ASSERT_TRUE(chain->Flush());
            acked.push_back(1);

            bool kept = false;
            {
                // Created after the first batch, so nth counts only operations of the second one.
                // It must be gone before the checks and later batches, which need working files;
                // hence the inner scope.
                FaultInjection inject(FileOf(kind, fault.file), fault.op, fault.nth, fault.sticky);
                // The write must succeed even when the data file's first write is set to fail,
                // since the batch reaches the file only in Flush.
                ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, 2)));
                kept = chain->Flush();
                // Without this a run whose fault never fired would pass for the rows that expect
                // the batch to be kept.
                EXPECT_GE(inject.Failed(), 1) << "the fault was never met";
            }
            EXPECT_EQ(kept, fault.batchKept);
            // Follows the actual answer and not the table, so the contents are still compared with
            // what the chain itself reported.
            if (kept) acked.push_back(2);
            Check(kind, *chain, acked);
            CheckCrashCopy(kind, acked);

            // Proves that the chain can go on after the failure. It ends with three blocks if
            // image 2 was dropped and four if it was kept.
            for (int k : {3, 4}) {
                ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, k)));
                ASSERT_TRUE(chain->Flush());
                acked.push_back(k);
            }
            Check(kind, *chain, acked);
            CheckCrashCopy(kind, acked);
            // Closed first, so that two objects never hold the same files; the assignment below
            // would open the new chain before destroying the old one.
            chain.reset();
            chain = kind.open();
            Check(kind, *chain, acked);
        }
    }
    WorkPath = base;
}

// Between checkpoints a batch costs one sync: that of the chain's data file.
TEST_F(FlushFailureTest, OneSyncPerBatch) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        auto chain = kind.open();
        // Both limits lie far above the three blocks written, so no checkpoint adds syncs of its
        // own.
        chain->SetCheckpointInterval(1000, 1000);
        ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, 1)));
        ASSERT_TRUE(chain->Flush());
        // Starts after the first batch, so syncs made while opening the chain or flushing block 1
        // are not counted.
        SyncCounter syncs;
        // Two blocks go into one flush, which shows that the single sync is per batch and not per
        // block.
        for (int k : {2, 3}) ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, k)));
        ASSERT_TRUE(chain->Flush());
        EXPECT_EQ(syncs.Syncs(), 1);
    }
}

// The blocks of a dropped batch raise no accept event; those of a kept one
// raise theirs when it is flushed.
TEST_F(FlushFailureTest, ADroppedBatchRaisesNoEvent) {
    // The transfer row, which has to match the event subscribed to below.
    const Kind& kind = kKinds[3];
    auto chain = kind.open();
    int events = 0;
    const TSubscribeToken token = NewSubscribeToken();
    Notifyer.Subscribe([&](const TBytes&) { ++events; }, TEvents::nOnAcceptTransfers, token);
    ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, 1)));
    // Writing alone must stay silent, because the batch can still be dropped.
    EXPECT_EQ(events, 0);
    ASSERT_TRUE(chain->Flush());
    EXPECT_EQ(events, 1);
    {
        FaultInjection inject(ChainFile(kind.name), FileOp::Sync);
        ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, 2)));
        EXPECT_FALSE(chain->Flush());
    }
    ASSERT_TRUE(kind.write(*chain, ImageOf(kind.name, 3)));
    ASSERT_TRUE(chain->Flush());
    Notifyer.UnSubscribe(token);
    // One event each for images 1 and 3. A third would mean that the dropped image 2 was
    // announced, at once or with the next batch.
    EXPECT_EQ(events, 2);
}

// The approve path: a batch whose flush fails is reported, and its images go
// back to the cache, so they can be approved again.
TEST_F(FlushFailureTest, AnApprovalWhoseFlushFailsKeepsItsImagesPending) {
    auto chain = std::make_unique<TTransferChain>();
    chain->SetBlock(ImageOf(ChainNames::Transfers, 1));
    chain->SetBlock(ImageOf(ChainNames::Transfers, 2));
    {
        FaultInjection inject(ChainFile(ChainNames::Transfers), FileOp::Sync);
        // The failure has to surface as an exception; a returned list would make the caller
        // believe that the blocks were approved.
        EXPECT_THROW(chain->ApproveBlocks2(1, TestWallet().PrivKey), std::runtime_error);
    }
    EXPECT_EQ(chain->GetLastBlockID(), 0u);
    EXPECT_EQ(chain->GetBalance(1, 1), 0u);
    // Both images are pending again, and the ID and balance above show that nothing of the failed
    // batch stayed in the chain.
    EXPECT_EQ(chain->GetCacheCount(), 2u);
    // Approves again without another SetBlock, so the two blocks can only come from the images
    // that were put back.
    EXPECT_EQ(chain->ApproveBlocks2(1, TestWallet().PrivKey).size(), 2u);
    EXPECT_EQ(chain->GetBalance(1, 1), 100u);
    EXPECT_EQ(chain->GetBalance(2, 1), 50u);
}
