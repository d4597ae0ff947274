#include "facade/MemoryChains.h"

#include <exception>
#include <memory>
#include <mutex>
#include <string>

#include "AppCore/Paths.h"
#include "facade/ApproveCached.h"

namespace {

constexpr const char* kLogName = "BlockChain.MemoryChains";

std::string LogFolder() {
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    return paths ? paths->GetPathLog() : std::string();
}

// The three logs every instance writes to, pointed at the log folder of the
// running network; the null set writes nothing (no log folder).
TMemoryChainsLogs& SharedLogs() {
    static TMemoryChainsLogs logs;
    return logs;
}

TMemoryChainsLogs& NoLogs() {
    static TMemoryChainsLogs logs;
    return logs;
}

// The shared logs, moved to AFolder when they write elsewhere.
TMemoryChainsLogs& LogsIn(const std::string& AFolder) {
    if (AFolder.empty()) return NoLogs();
    static std::mutex lock;
    static std::string folder;
    TMemoryChainsLogs& logs = SharedLogs();
    std::lock_guard guard(lock);
    if (folder != AFolder || !logs.Main.Active()) {
        // A log that cannot be opened writes nothing; the batches work without it.
        logs.Main.Create(kLogName, AFolder);
        logs.GetBlocks.Create("TMemoryChains.GetBlocks", AFolder);
        logs.Parse.Create("TMemoryChains.Parse", AFolder);
        folder = AFolder;
    }
    return logs;
}

}  // namespace

TLogs& MemoryChainsLog() { return SharedLogs().Main; }

TMemoryChains::TMemoryChains(const TLinkChain& ALinkChain)
    : FLinkChain(ALinkChain),
      FLogs(LogsIn(LogFolder())),
      FLog(FLogs.Main),
      FLog1(FLogs.GetBlocks),
      FLog2(FLogs.Parse) {}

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
