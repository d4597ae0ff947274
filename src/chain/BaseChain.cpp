#include "chain/BaseChain.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "AppCore/Logs.h"
#include "AppCore/Paths.h"

namespace {

std::string ChainPath(const std::string& AName) {
    // One snapshot is checked and used, so a change of network in between cannot swap the folders.
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    if (!paths) throw std::runtime_error("no data folders are set for the running network");
    return (std::filesystem::path(paths->GetPathBlockChain()) / AName).string();
}

}  // namespace

TBaseChain::TBaseChain(const std::string& AName, TByteView Data)
    : FPath(ChainPath(AName)), FName(AName) {
    const auto genesis = THeader::FromBytes(Data);
    if (!genesis) throw std::runtime_error("TBaseChain.Create ERROR the genesis image of " + AName + " is too short");
    // The genesis image fixes the kind that OfChainKind later demands of blocks to be written.
    FKind = genesis->TypeBlock;
    ChainFile = std::make_unique<TChainFile>(FPath, Data);
    // Blocks already in the file count as flushed and checkpointed, so the first Flush sees just
    // what is added from here on.
    FFlushedLast = FCheckpointedLast = GetLastBlockID();
}

// Does not call Close; a derived class has to do that while its index overrides can still be
// reached.
TBaseChain::~TBaseChain() = default;

std::string TBaseChain::Label(const char* operation) const { return std::string(ClassName()) + "." + operation; }

// These defaults suit a chain without a fast index: every block is taken and there is nothing to
// commit, roll back or checkpoint.
bool TBaseChain::AddToFastIndex(TByteView) { return true; }
void TBaseChain::CommitFastIndex() {}
void TBaseChain::RollbackFastIndex() {}
bool TBaseChain::CheckpointFastIndex() { return true; }

// Equal events in a row share one entry with a count, while FPendingEventCount counts single
// events. Three equal raises make one entry with Count 3 and add 3 to the total, which lets
// StoreBlock use the total as a mark to return to.
void TBaseChain::RaiseAfterFlush(TEvents AEvent, TByteView AData) {
    if (!FPendingEvents.empty() && FPendingEvents.back().Event == AEvent &&
        std::equal(AData.begin(), AData.end(), FPendingEvents.back().Data.begin(), FPendingEvents.back().Data.end()))
        ++FPendingEvents.back().Count;
    else
        FPendingEvents.push_back({AEvent, TBytes(AData.begin(), AData.end()), 1});
    ++FPendingEventCount;
}

// Removes the newest events first and may shorten an entry without removing it. With A twice and B
// three times, a count of 3 leaves A twice and B once; a count of 1 removes B and leaves A once.
void TBaseChain::DropEventsAfter(size_t count) {
    while (FPendingEventCount > count) {
        TQueuedEvent& last = FPendingEvents.back();
        const size_t drop = std::min(last.Count, FPendingEventCount - count);
        last.Count -= drop;
        FPendingEventCount -= drop;
        if (last.Count == 0) FPendingEvents.pop_back();
    }
}
TApprovePolicy TBaseChain::ApprovePolicy() const { return {}; }
bool TBaseChain::AcceptBlock(TBaseBlock&) { return true; }
void TBaseChain::AfterApprove(const TBaseBlock&, bool) {}

void TBaseChain::Reported(const TBaseBlock& ABlock, bool AWritten) {
    // The lines are only composed when they go somewhere.
    if (BlockChainLogs.Active()) AfterApprove(ABlock, AWritten);
}

std::unique_ptr<TBaseBlock> TBaseChain::GetBlock(uint64_t Ind) {
    TBytes image;
    // All ones is -1 here: the last block.
    if (!ChainFile->TryRead(static_cast<int64_t>(Ind), image)) return nullptr;
    return BlockOfImage(image);
}

std::unique_ptr<TBaseBlock> TBaseChain::BlockOfImage(TByteView AImage) const {
    // The version picks the class; SetData then reads the header once.
    const auto kind = ImageKindOf(AImage);
    auto block = kind ? BlockForVersion(kind->Version) : nullptr;
    if (block && !block->SetData(AImage)) block.reset();
    return block;
}

std::vector<std::unique_ptr<TBaseBlock>> TBaseChain::GetBlocks(uint64_t AFrom, uint64_t ACount) {
    std::vector<std::unique_ptr<TBaseBlock>> blocks;
    // The images of one read, read in place: one buffer of this thread,
    // reused read after read.
    thread_local TBytes images;
    thread_local std::vector<size_t> sizes;
    if (!ChainFile->TryReadRange(AFrom, ACount, images, sizes)) return blocks;
    blocks.reserve(sizes.size());
    size_t at = 0;
    for (const size_t size : sizes) {
        blocks.push_back(BlockOfImage(TByteView(images).subspan(at, size)));
        at += size;
    }
    return blocks;
}

uint64_t TBaseChain::GetLastBlockID() const { return ChainFile->GetLastBlockNumber(); }

THash TBaseChain::GetLastBlockHash() {
    try {
        TBytes image;
        // Throws where GetBlock would answer null: a new block linked to an invented hash would
        // break the chain. The approval loop calls this between writes, so the block just stored
        // must already be visible here, before any flush.
        if (!ChainFile->TryRead(-1, image)) throw std::runtime_error("the last block of " + FName + " cannot be read");
        const auto header = THeader::FromBytes(image);
        if (!header) throw std::runtime_error("the last block of " + FName + " is shorter than a header");
        return header->CurrentHash;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("GetLastBlockHash"), e.what());
        throw std::runtime_error(Label("GetLastBlockHash") + " ERROR: " + e.what());
    }
}

bool TBaseChain::CheckID(uint64_t AID) const { return ChainFile->GetLastBlockNumber() >= AID; }

void TBaseChain::SetBlock(TByteView ABlock) {
    try {
        std::lock_guard lock(cs);
        // The image is queued without a check of its kind or length; ApproveImage does that later
        // and drops what does not fit.
        Cache.push_back(ABlock);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("SetBlock"), std::string("ERROR: ") + e.what());
        throw std::runtime_error(Label("SetBlock") + " ERROR: " + e.what());
    }
}

size_t TBaseChain::GetCacheCount() const {
    std::lock_guard lock(cs);
    return Cache.size();
}

TBytes TBaseChain::GetCachedTrxs() {
    try {
        BlockChainLogs.DoAlert(Label("GetCachedTrxs"), "criticalSection.TryEnter");
        TBytes out;
        {
            std::lock_guard lock(cs);
            BlockChainLogs.DoAlert(Label("GetCachedTrxs"), "criticalSection.Enter");
            // Each image is preceded by its length in 8 bytes, so two images of 314 bytes need 2 *
            // (8 + 314) = 644 bytes. The cache itself is left as it is.
            ByteWriter w(Cache.size() * sizeof(uint64_t) + Cache.Bytes());
            for (TByteView image : Cache) {
                w.Put(static_cast<uint64_t>(image.size()));
                w.PutBytes(image);
            }
            out = w.Take();
        }
        BlockChainLogs.DoAlert(Label("GetCachedTrxs"), "criticalSection.Leave");
        return out;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("GetCachedTrxs"), e.what());
        throw std::runtime_error(Label("GetCachedTrxs") + " ERROR: " + e.what());
    }
}

TArrayBytes TBaseChain::GetCacheBlocks() {
    std::lock_guard lock(cs);
    // Copying and clearing under one lock keeps an image that arrives in between from being
    // cleared unseen.
    TArrayBytes out = Cache.ToArray();
    Cache.clear();
    return out;
}

void TBaseChain::DoClearCache() {
    std::lock_guard lock(cs);
    Cache.clear();
}

TPendingImages TBaseChain::TakeCache() {
    std::lock_guard lock(cs);
    TPendingImages out;
    out.swap(Cache);
    // The cache takes over the spare's storage, so new images can be queued without growing a
    // buffer from nothing.
    Cache.swap(FSpareCache);  // the spare is always empty
    return out;
}

void TBaseChain::PutBackCache(TPendingImages&& AImages) {
    if (AImages.empty()) return;
    std::lock_guard lock(cs);
    // Returned images go in front of those queued since: with A and B coming back and C waiting,
    // the cache becomes A, B, C.
    AImages.Append(Cache);  // a failure leaves the cache as it was
    Cache.swap(AImages);
    AImages.clear();
    // After the swap AImages holds the old cache's buffer; the larger of the two empty buffers is
    // kept as the spare.
    if (AImages.Capacity() > FSpareCache.Capacity()) FSpareCache.swap(AImages);
}

void TBaseChain::RecycleCache(TPendingImages&& AUsed) noexcept {
    // Emptied before it can become the spare, because TakeCache hands that buffer to the cache
    // without clearing it.
    AUsed.clear();
    std::lock_guard lock(cs);
    if (AUsed.Capacity() > FSpareCache.Capacity()) FSpareCache.swap(AUsed);
}

bool TBaseChain::OfChainKind(const THeader& AHeader, const char* operation) const {
    if (AHeader.TypeBlock == FKind) return true;
    BlockChainLogs.DoError(Label(operation), "ERROR a block of kind " + TypesChainToStr(AHeader.TypeBlock) +
                                                 " is not a block of " + FName + " (kind " + TypesChainToStr(FKind) +
                                                 "): " + AHeader.ToString());
    return false;
}

bool TBaseChain::StoreBlock(TByteView data, const THeader& AHeader, const char* operation) {
    // The number of blocks before the write, taken first because the write moves the tail. With
    // last block 4 it is 5, and UndoTo(5) takes the new block 5 off again.
    const uint64_t count = ChainFile->GetLastBlockNumber() + 1;
    const size_t events = FPendingEventCount;
    if (!ChainFile->TryWrite(data, AHeader)) return false;
    bool taken = false;
    try {
        taken = AddToFastIndex(data);
    } catch (const std::exception& e) {
        // An exception from the index counts as a refusal, so the block is undone in the same way
        // as for a false answer.
        BlockChainLogs.DoError(Label(operation), e.what());
    }
    if (taken) return true;
    // The index took nothing of the block, so the chain keeps nothing of it.
    DropEventsAfter(events);
    ChainFile->UndoTo(count);
    BlockChainLogs.DoError(Label(operation), "ERROR the fast index of " + FName + " cannot take block " +
                                                 UInt64Text(AHeader.IDBlock) + "; it is not stored");
    return false;
}

bool TBaseChain::WriteApprovedBlock(const TBaseBlock& ABlock) {
    try {
        if (!OfChainKind(ABlock.Header, "WriteApprovedBlock")) return false;
        // FImage is a member so that its storage is reused from one block to the next.
        ABlock.GetDataInto(FImage);
        return StoreBlock(FImage, ABlock.Header, "WriteApprovedBlock");
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("WriteApprovedBlock"), e.what());
        return false;
    }
}

bool TBaseChain::Flush() {
    if (!SyncBatch()) return false;
    CommitBatch();
    return true;
}

bool TBaseChain::SyncBatch() {
    if (ChainFile->Sync()) return true;
    // The chain dropped the batch; the index and the events follow.
    FCutBacks.fetch_add(1, std::memory_order_acq_rel);
    RollbackFastIndex();
    DropEventsAfter(0);
    return false;
}

void TBaseChain::CommitBatch() {
    ChainFile->Commit();
    const uint64_t last = GetLastBlockID();
    if (last == FFlushedLast && !FCheckpointDue) return;  // an empty batch
    FFlushedLast = last;
    CommitFastIndex();
    std::vector<TQueuedEvent> events;
    events.swap(FPendingEvents);
    FPendingEventCount = 0;
    for (const TQueuedEvent& e : events)
        for (size_t i = 0; i < e.Count; ++i) Notifyer.DoEvent(e.Event, e.Data);
    ++FBatchesSinceCheckpoint;
    if (FCheckpointDue || FBatchesSinceCheckpoint >= FCheckpointBatches ||
        last - FCheckpointedLast >= FCheckpointBlocks)
        Checkpoint();  // the batch is on the disk whatever the checkpoint answers
}

bool TBaseChain::Checkpoint() {
    bool ok = ChainFile->SyncIndex();
    try {
        // The index call stands first because && would skip it after a failed SyncIndex; both
        // parts are attempted whatever the other answers.
        ok = CheckpointFastIndex() && ok;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Checkpoint"), e.what());
        ok = false;
    }
    FBatchesSinceCheckpoint = 0;
    FCheckpointedLast = GetLastBlockID();
    // The counters restart even after a failure; this flag is what makes the next Flush try again.
    FCheckpointDue = !ok;
    return ok;
}

bool TBaseChain::Close() {
    // After a failed flush the index files are not checkpointed. Otherwise the checkpoint runs
    // whatever the interval, even if Flush has just made one.
    if (!Flush()) return false;
    return Checkpoint();
}

// A zero in either value makes every non-empty batch end with a checkpoint, since both comparisons
// in Flush use >=.
void TBaseChain::SetCheckpointInterval(uint64_t batches, uint64_t blocks) {
    FCheckpointBatches = batches;
    FCheckpointBlocks = blocks;
}

void TBaseChain::DropPending() {
    ChainFile->DropPending();
    FCutBacks.fetch_add(1, std::memory_order_acq_rel);
    RollbackFastIndex();
    DropEventsAfter(0);
}

void TBaseChain::DoAlert(const std::string& NameProc, const std::string& Msg) { BlockChainLogs.DoAlert(NameProc, Msg); }

namespace {
// Runs the chain's end-of-loop hook on every path.
template <class F>
struct TAtExit {
    F f;
    ~TAtExit() { f(); }
};
template <class F>
TAtExit(F) -> TAtExit<F>;
}  // namespace

std::vector<THelpInfoMainChain> TBaseChain::ApproveTaken(const TPendingImages& images, const TBlockSigner& ASign,
                                                         const TApprovePolicy& policy, std::vector<size_t>& written,
                                                         size_t& next) {
    std::vector<THelpInfoMainChain> result;
    while (next < images.size()) {
        const size_t i = next++;
        if (ApproveImage(images[i], ASign, policy, result)) written.push_back(i);
    }
    return result;
}

std::vector<THelpInfoMainChain> TBaseChain::RunApproveLoop(const TBlockSigner& ASign) {
    TAtExit ended{[this] { ApproveLoopEnded(); }};
    const TApprovePolicy policy = ApprovePolicy();
    std::unique_lock held(cs, std::defer_lock);
    if (policy.HoldsLock) held.lock();
    // The images are taken out under the lock: whatever arrives meanwhile
    // waits for the next loop.
    TPendingImages images = TakeCache();
    std::vector<THelpInfoMainChain> result;
    if (images.empty()) {
        RecycleCache(std::move(images));
        return result;
    }
    std::vector<size_t> written;  // images whose blocks are in the batch
    size_t next = 0;              // images[next..] are not reached yet
    // Puts back, in their order, the images not reached and, when the batch
    // was dropped, those whose blocks it held.
    const auto giveBack = [&](bool dropped) {
        TPendingImages back;
        if (dropped)
            for (size_t i : written) back.push_back(images[i]);
        for (size_t i = next; i < images.size(); ++i) back.push_back(images[i]);
        PutBackCache(std::move(back));
    };
    try {
        result = ApproveTaken(images, ASign, policy, written, next);
    } catch (...) {
        giveBack(!Flush());
        throw;
    }
    if (!Flush()) {
        giveBack(true);
        throw std::runtime_error(Label("ApproveBlocks") + " ERROR: the approved blocks could not be flushed to disk");
    }
    RecycleCache(std::move(images));
    return result;
}

std::vector<THelpInfoMainChain> TBaseChain::RunApproveLoop(const TBlockSigner& ASign, TBatchApproval& AReport) {
    TAtExit ended{[this] { ApproveLoopEnded(); }};
    const TApprovePolicy policy = ApprovePolicy();
    std::unique_lock held(cs, std::defer_lock);
    if (policy.HoldsLock) held.lock();
    TPendingImages images = TakeCache();
    AReport.LastWritten = false;
    std::vector<size_t> written;
    size_t next = 0;
    std::vector<THelpInfoMainChain> result = ApproveTaken(images, ASign, policy, written, next);
    AReport.LastWritten = !written.empty() && written.back() + 1 == images.size();
    RecycleCache(std::move(images));
    return result;
}

bool TBaseChain::ApproveImage(TByteView image, const TBlockSigner& ASign, const TApprovePolicy& policy,
                              std::vector<THelpInfoMainChain>& result) {
    const auto header = THeader::FromBytes(image);
    if (!header || !OfChainKind(*header, "ApproveBlocks")) return false;
    std::unique_ptr<TBaseBlock> block = BlockForVersion(header->VersionData);
    if (!block || !block->SetData(image)) return false;  // an unknown version or not a whole image
    if (!policy.RuleAfterSign && !AcceptBlock(*block)) {
        Reported(*block, false);
        return false;
    }
    const THash previousHash = GetLastBlockHash();
    if (!ASign(*block, previousHash, GetLastBlockID())) {
        Reported(*block, false);
        return false;
    }
    if (policy.RuleAfterSign && !AcceptBlock(*block)) {
        Reported(*block, false);
        return false;
    }
    const bool stored = StoreBlock(block->GetData(), block->GetHeader(), "ApproveBlocks");
    if (stored) result.push_back({ChainFile->GetLastBlockNumber(), block->GetHash()});
    Reported(*block, stored);
    return stored;
}
