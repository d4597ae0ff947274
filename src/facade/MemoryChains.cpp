#include "facade/MemoryChains.h"

#include <exception>
#include <memory>

#include "AppCore/Paths.h"
#include "facade/ApproveCached.h"

namespace {

constexpr const char* kLogName = "BlockChain.MemoryChains";

std::string LogFolder() {
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    return paths ? paths->GetPathLog() : std::string();
}

}  // namespace

TLogs& MemoryChainsLog() {
    static TLogs log;
    return log;
}

TMemoryChains::TMemoryChains(const TLinkChain& ALinkChain) : FLinkChain(ALinkChain) {
    const std::string folder = LogFolder();
    if (folder.empty()) return;
    // A log that cannot be opened writes nothing; the batch works without it.
    FLog.Create(kLogName, folder);
    FLog1.Create("TMemoryChains.GetBlocks", folder);
    FLog2.Create("TMemoryChains.Parse", folder);
    // The shared log follows the log folder of the running network.
    TLogs& shared = MemoryChainsLog();
    if (shared.LogsPath() != FLog.LogsPath()) shared.Create(kLogName, folder);
}

TMemoryChains::~TMemoryChains() { Clear(); }

void TMemoryChains::Clear() {
    try {
        std::lock_guard lock(FCS);
        for (TChainPair& pair : FarrayChainPair) pair.Clear();
        FarrayChainPair.clear();
        FTaken.clear();
    } catch (const std::exception&) {
    }
}
