#include "chain/BaseChain.h"

#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "AppCore/Logs.h"
#include "AppCore/Paths.h"

namespace {

std::string ChainPath(const std::string& AName) {
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    if (!paths) throw std::runtime_error("no data folders are set for the running network");
    return (std::filesystem::path(paths->GetPathBlockChain()) / AName).string();
}

}  // namespace

TBaseChain::TBaseChain(const std::string& AName, TByteView Data)
    : FPath(ChainPath(AName)), FName(AName) {
    const auto genesis = THeader::FromBytes(Data);
    if (!genesis) throw std::runtime_error("TBaseChain.Create ERROR the genesis image of " + AName + " is too short");
    FKind = genesis->TypeBlock;
    ChainFile = std::make_unique<TChainFile>(FPath, Data);
}

TBaseChain::~TBaseChain() = default;

std::string TBaseChain::Label(const char* operation) const { return std::string(ClassName()) + "." + operation; }

void TBaseChain::AddToFastIndex(TByteView) {}
bool TBaseChain::FlushFastIndex() { return true; }
void TBaseChain::RestoreFastIndex() {}
TApprovePolicy TBaseChain::ApprovePolicy() const { return {}; }
bool TBaseChain::AcceptBlock(TBaseBlock&) { return true; }
void TBaseChain::AfterApprove(const TBaseBlock&, bool) {}

std::unique_ptr<TBaseBlock> TBaseChain::GetBlock(uint64_t Ind) {
    TBytes image;
    // All ones is -1 here: the last block.
    if (!ChainFile->TryRead(static_cast<int64_t>(Ind), image)) return nullptr;
    const auto header = THeader::FromBytes(image);
    if (!header) return nullptr;
    auto block = BlockForVersion(header->VersionData);
    if (!block || !block->SetData(image)) return nullptr;
    return block;
}

uint64_t TBaseChain::GetLastBlockID() const { return ChainFile->GetLastBlockNumber(); }

THash TBaseChain::GetLastBlockHash() {
    try {
        TBytes image;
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
        Cache.emplace_back(ABlock.begin(), ABlock.end());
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
            size_t total = 0;
            for (const TBytes& image : Cache) total += sizeof(uint64_t) + image.size();
            ByteWriter w(total);
            for (const TBytes& image : Cache) {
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
    TArrayBytes out;
    out.swap(Cache);
    return out;
}

void TBaseChain::DoClearCache() {
    std::lock_guard lock(cs);
    Cache.clear();
}

bool TBaseChain::OfChainKind(const THeader& AHeader, const char* operation) const {
    if (AHeader.TypeBlock == FKind) return true;
    BlockChainLogs.DoError(Label(operation), "ERROR a block of kind " + TypesChainToStr(AHeader.TypeBlock) +
                                                 " is not a block of " + FName + " (kind " + TypesChainToStr(FKind) +
                                                 "): " + AHeader.ToString());
    return false;
}

bool TBaseChain::WriteApprovedBlock(const TBaseBlock& ABlock) {
    try {
        if (!OfChainKind(ABlock.GetHeader(), "WriteApprovedBlock")) return false;
        const TBytes data = ABlock.GetData();
        if (!ChainFile->TryWrite(data, ABlock.GetHeader())) return false;
        AddToFastIndex(data);
        return true;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("WriteApprovedBlock"), e.what());
        return false;
    }
}

bool TBaseChain::Flush() {
    const bool chain = ChainFile->Flush();
    try {
        if (chain) return FlushFastIndex();
        RestoreFastIndex();
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Flush"), e.what());
    }
    return false;
}

void TBaseChain::DoAlert(const std::string& NameProc, const std::string& Msg) { BlockChainLogs.DoAlert(NameProc, Msg); }

std::vector<THelpInfoMainChain> TBaseChain::RunApproveLoop(const TBlockSigner& ASign) {
    const TApprovePolicy policy = ApprovePolicy();
    std::unique_lock held(cs, std::defer_lock);
    if (policy.HoldsLock) held.lock();
    // The images are taken out under the lock: whatever arrives meanwhile
    // waits for the next loop.
    TArrayBytes images = GetCacheBlocks();
    std::vector<THelpInfoMainChain> result;
    if (images.empty()) return result;
    size_t next = 0;  // images[next..] are not reached yet
    try {
        while (next < images.size()) ApproveImage(images[next++], ASign, policy, result);
    } catch (...) {
        {
            std::lock_guard lock(cs);
            Cache.insert(Cache.begin(), std::make_move_iterator(images.begin() + static_cast<ptrdiff_t>(next)),
                         std::make_move_iterator(images.end()));
        }
        Flush();
        throw;
    }
    if (!Flush())
        throw std::runtime_error(Label("ApproveBlocks") + " ERROR: the approved blocks could not be flushed to disk");
    return result;
}

void TBaseChain::ApproveImage(const TBytes& image, const TBlockSigner& ASign, const TApprovePolicy& policy,
                              std::vector<THelpInfoMainChain>& result) {
    const auto header = THeader::FromBytes(image);
    if (!header || !OfChainKind(*header, "ApproveBlocks")) return;
    std::unique_ptr<TBaseBlock> block = BlockForVersion(header->VersionData);
    if (!block || !block->SetData(image)) return;  // an unknown version or not a whole image
    if (!policy.RuleAfterSign && !AcceptBlock(*block)) {
        AfterApprove(*block, false);
        return;
    }
    const THash previousHash = GetLastBlockHash();
    if (!ASign(*block, previousHash, GetLastBlockID())) {
        AfterApprove(*block, false);
        return;
    }
    if (policy.RuleAfterSign && !AcceptBlock(*block)) {
        AfterApprove(*block, false);
        return;
    }
    const TBytes data = block->GetData();
    const bool written = ChainFile->TryWrite(data, block->GetHeader());
    if (written) {
        AddToFastIndex(data);
        result.push_back({ChainFile->GetLastBlockNumber(), block->GetHash()});
    }
    AfterApprove(*block, written);
}
