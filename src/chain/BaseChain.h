// The base of every chain class: the chain's data and index files, the
// pending block images waiting for approval, and the one approve loop that
// every kind runs with its own policy.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AppCore/Notifyer.h"
#include "AppCore/Types.h"
#include "chain/BaseBlock.h"
#include "chain/ChainFile.h"
#include "chain/ChainTypes.h"
#include "chain/PendingImages.h"

// Signs a block over the chain's last block (its hash and number); false when
// the block could not be signed and must not be stored.
using TBlockSigner = std::function<bool(TBaseBlock& ABlock, const THash& APreviousHash, uint64_t APreviosID)>;

// Signing with the open wallet (SignBlock), as the approve loops of the kinds
// do, and with an explicit signer id and private key (SignBlock2). The signer
// refers to the wallet or key, which must outlive it; the key is not copied.
TBlockSigner SignWithWallet(const TWallet& AWallet);
TBlockSigner SignWithKey(uint64_t APrivKeyID, const TPrivateKey& APrivKey);

// What a kind's approval does differently.
struct TApprovePolicy {
    bool HoldsLock = false;      // the whole loop runs under the chain's lock
    bool RuleAfterSign = false;  // the acceptance rule is tested after signing
};

class TBaseChain {
public:
    virtual ~TBaseChain();
    TBaseChain(const TBaseChain&) = delete;
    TBaseChain& operator=(const TBaseChain&) = delete;

    // The concrete class's name, the first part of its log labels.
    virtual const char* ClassName() const = 0;

    // Block `Ind` (all ones: the last block) as a new object of the kind's
    // class for its version; null for an unknown version, an unreadable or
    // incomplete image, and a number past the last block.
    virtual std::unique_ptr<TBaseBlock> GetBlock(uint64_t Ind);
    // Blocks AFrom to AFrom + ACount - 1, as many as exist, read together
    // (for scans of the whole chain); an element is null where GetBlock
    // would give null. Empty when the images cannot be read.
    std::vector<std::unique_ptr<TBaseBlock>> GetBlocks(uint64_t AFrom, uint64_t ACount);

    // Number of the last block (0 when only the genesis block is stored).
    uint64_t GetLastBlockID() const;
    // CurrentHash of the last block. Throws std::runtime_error
    // "<Class>.GetLastBlockHash ERROR: ..." (logged) when it cannot be read.
    THash GetLastBlockHash();
    // True when block AID exists.
    bool CheckID(uint64_t AID) const;

    // Adds a copy of a pending image.
    void SetBlock(TByteView ABlock);
    size_t GetCacheCount() const;
    // Every pending image as an unsigned 64-bit little-endian length and the
    // image bytes, in arrival order; the cache keeps them.
    TBytes GetCachedTrxs();
    // Every pending image; the cache is emptied.
    TArrayBytes GetCacheBlocks();
    void DoClearCache();
    // Every pending image in one run; the cache is emptied in the same step.
    TPendingImages TakeCache();
    // Puts AImages back at the front of the cache, ahead of every image added
    // since they were taken.
    void PutBackCache(TPendingImages&& AImages);
    // Hands back a run taken from the cache whose images are done with; its
    // storage serves the images that come next.
    void RecycleCache(TPendingImages&& AUsed) noexcept;

    // The batch contract. The blocks written between two Flush calls form a
    // batch; they are readable (and counted by the fast index) at once.
    //  - Flush true: every block of the batch is on the disk, and every index
    //    derived from it survives a crash at any later moment (the indexes are
    //    taken again from the blocks on open when their files lag).
    //  - Flush false: nothing of the batch remains, in memory or on disk, in
    //    the chain or in its fast index, and the caller is told.
    // The accept events of the batch's blocks are raised by the Flush that
    // puts them on the disk, never for a block that is dropped.
    //
    // Adds a block that is already signed to the batch and to the fast
    // index. It takes no chain lock; the caller serialises writes and calls
    // Flush once per batch. False (logged), with nothing of the block kept,
    // when the block is not of the chain's kind, cannot be stored or the fast
    // index cannot take it.
    bool WriteApprovedBlock(const TBaseBlock& ABlock);
    // Puts the batch on the disk: one fdatasync of the data file. The index
    // files are written after it; they are flushed, with the fast-index files,
    // at a checkpoint every so many batches and when the chain closes.
    // SyncBatch then CommitBatch.
    bool Flush();
    // The first half of Flush: the batch's blocks on the disk, the batch still
    // open. False as a failed Flush. A synced batch is either committed or
    // dropped (DropPending cuts it off the disk again); nothing is written
    // between the two. Lets a caller put the batches of several chains on the
    // disk before any of them counts.
    bool SyncBatch();
    // The second half of Flush, after a SyncBatch that answered true: the
    // batch counts (index records, fast index, accept events, checkpoint).
    void CommitBatch();
    // Flushes the batch, then writes and flushes every index file now. False
    // when either fails (the checkpoint is tried again at the next Flush).
    bool Close();
    // A checkpoint follows every `batches` flushed batches, or sooner when
    // `blocks` blocks were written since the last one.
    void SetCheckpointInterval(uint64_t batches, uint64_t blocks);
    // Drops the batch: the blocks written since the last Flush, what the
    // fast index took from them and their accept events; blocks a SyncBatch
    // put on the disk are cut off it and the cut is flushed.
    void DropPending();
    // How many times the chain dropped blocks it had taken (a failed flush,
    // DropPending): what is kept of its blocks elsewhere is stale when this
    // moved.
    uint64_t CutBacks() const { return FCutBacks.load(std::memory_order_acquire); }

    // The approve loop: signs every pending image that the kind approves with
    // ASign, each over the block written just before it, writes it and feeds
    // the fast index; one {number, hash} per block written. The blocks of one
    // loop are one batch, flushed at its end. The cache is emptied of every
    // image the loop reached: written, refused by the kind's rule, of another
    // kind (logged) or an unknown version, or failing to sign or to write. A
    // failure that ends the loop (an unreadable last block, a signer that
    // throws) is thrown after the images not yet reached are put back at the
    // front of the cache and the blocks written are flushed. When the flush
    // fails, the images of the dropped blocks go back to the cache as well,
    // and the failure is thrown.
    std::vector<THelpInfoMainChain> RunApproveLoop(const TBlockSigner& ASign);
    // What an approve loop into the open batch tells besides its blocks.
    struct TBatchApproval {
        // Whether the last image the loop took from the cache was written.
        bool LastWritten = false;
    };
    // The approve loop without its flush: the blocks stay in the open batch,
    // which the caller syncs and commits or drops. Every image taken leaves
    // the cache, whatever becomes of it; a failure that ends the loop is
    // thrown with the blocks written so far still in the batch.
    std::vector<THelpInfoMainChain> RunApproveLoop(const TBlockSigner& ASign, TBatchApproval& AReport);

    void DoAlert(const std::string& NameProc, const std::string& Msg);

    const std::string& Name() const { return FName; }
    const std::string& Path() const { return FPath; }

protected:
    // Opens the chain AName in the running network's chain folder, creating
    // it with the genesis image `Data`. Throws std::runtime_error on failure.
    TBaseChain(const std::string& AName, TByteView Data);

    // A new empty block object of the kind's class for a version, or null for
    // a version the kind does not know (such images are never approved).
    virtual std::unique_ptr<TBaseBlock> BlockForVersion(uint8_t AVersion) const = 0;
    // The block read from a whole image of this chain; null when the image
    // is of a version the kind does not know or does not read.
    std::unique_ptr<TBaseBlock> BlockOfImage(TByteView AImage) const;
    // The fast index of a kind (nothing by default), kept in memory:
    // Feeds the fast index from the image just appended (the chain's last
    // block). It takes the block whole or not at all: false, or a throw,
    // leaves nothing of it in the index.
    virtual bool AddToFastIndex(TByteView AData);
    // The blocks taken so far are on the disk.
    virtual void CommitFastIndex();
    // The chain dropped its batch: the index forgets what it took from it.
    // Cannot fail: what a batch changed is kept until Commit.
    virtual void RollbackFastIndex();
    // Writes the committed state of the index to its files and flushes them;
    // only between batches. False when it cannot (tried again later).
    virtual bool CheckpointFastIndex();
    // Raises the event when the batch that holds the block just appended
    // reaches the disk; dropped with the block.
    void RaiseAfterFlush(TEvents AEvent, TByteView AData);
    virtual TApprovePolicy ApprovePolicy() const;
    // The kind's acceptance rule; every block passes by default.
    virtual bool AcceptBlock(TBaseBlock& ABlock);
    // Called for every block the rule refused or that could not be signed
    // (AWritten false) and every block the loop tried to write, while
    // BlockChainLogs writes to a file; the kinds write their log lines here.
    virtual void AfterApprove(const TBaseBlock& ABlock, bool AWritten);
    // Called when an approve loop ends, on every path.
    virtual void ApproveLoopEnded() {}

    // The approve loop signed with the open wallet (SignBlock), and with an
    // explicit signer id and key (SignBlock2); the kinds that approve blocks
    // make them public.
    std::vector<THelpInfoMainChain> ApproveBlocks(const TWallet& Awallet) { return Approve(SignWithWallet(Awallet)); }
    std::vector<THelpInfoMainChain> ApproveBlocks2(uint64_t APrivKeyID, const TPrivateKey& APrivKey) {
        return Approve(SignWithKey(APrivKeyID, APrivKey));
    }
    // What both run: the approve loop, by default.
    virtual std::vector<THelpInfoMainChain> Approve(const TBlockSigner& ASign) { return RunApproveLoop(ASign); }

    std::string Label(const char* operation) const;

    std::unique_ptr<TChainFile> ChainFile;
    // Guards Cache; re-entrant. Taken before the chain file's lock.
    mutable std::recursive_mutex cs;
    std::string FPath;
    std::string FName;
    TPendingImages Cache;

private:
    // The image of the block being written, kept for its storage.
    TBytes FImage;
    // Empty storage for the cache once its run is taken (guarded by cs).
    TPendingImages FSpareCache;
    // False (logged under `operation`) when the header is not of this
    // chain's kind.
    bool OfChainKind(const THeader& AHeader, const char* operation) const;
    // Appends the image to the batch and feeds the fast index, both or
    // neither; false (logged under `operation`) when nothing was kept.
    bool StoreBlock(TByteView data, const THeader& AHeader, const char* operation);
    bool Checkpoint();
    // AfterApprove, when its lines go to a file.
    void Reported(const TBaseBlock& ABlock, bool AWritten);
    // Drops the newest queued events until `count` remain.
    void DropEventsAfter(size_t count);

    // An event raised `Count` times in a row with the same data.
    struct TQueuedEvent {
        TEvents Event;
        TBytes Data;
        size_t Count;
    };
    // Events of the open batch, raised when it is flushed.
    std::vector<TQueuedEvent> FPendingEvents;
    // How many events FPendingEvents holds (the sum of the counts).
    size_t FPendingEventCount = 0;
    uint64_t FCheckpointBatches = 128;
    uint64_t FCheckpointBlocks = 32768;
    uint64_t FBatchesSinceCheckpoint = 0;
    uint64_t FCheckpointedLast = 0;  // the last block at the last checkpoint
    uint64_t FFlushedLast = 0;       // the last block at the last flush
    bool FCheckpointDue = false;
    std::atomic<uint64_t> FCutBacks{0};

    // The kind of every block of the chain: that of its genesis image.
    TTypesChain FKind = TTypesChain::Main;
    // The loop over the taken images: the blocks written go into the batch
    // and their indexes into `written`; `next` is the first image not reached.
    std::vector<THelpInfoMainChain> ApproveTaken(const TPendingImages& images, const TBlockSigner& ASign,
                                                 const TApprovePolicy& policy, std::vector<size_t>& written,
                                                 size_t& next);
    // True when the image was written.
    bool ApproveImage(TByteView image, const TBlockSigner& ASign, const TApprovePolicy& policy,
                      std::vector<THelpInfoMainChain>& result);
};
