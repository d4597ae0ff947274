/*
 * Exports main blocks from 0 up to a requested number into one backup file, chunk by chunk. BackUp
 * has the object's own TMemoryChains turn each interval into a sealed buffer, writes the buffer's
 * length and then its bytes, and commits the file only after the last chunk. Progress goes to the
 * console and the log, and a standard exception on the way ends as a logged 0.
 */
#include "facade/BackUpRestoreBlockChain.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "AppCore/Paths.h"
#include "facade/BuferHeader.h"
#include "platform/AtomicFileWriter.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

constexpr const char* kProc = "TBackUpRestoreBlockChain.BackUp";
// Main blocks per record.
constexpr uint64_t kChunk = 1001;

std::string LogFolder() {
    // The local shared pointer keeps the paths object alive during the call, even if Paths is
    // replaced meanwhile.
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    return paths ? paths->GetPathLog() : std::string();
}

}  // namespace

TBackUpRestoreBlockChain::TBackUpRestoreBlockChain(const TLinkChain& ALinkChain, const std::string& AFileName,
                                                   const std::string& APath)
    : FFileName(AFileName), FPath(APath), FLinkChain(ALinkChain), FMemoryChains(ALinkChain) {
    const std::string folder = LogFolder();
    // A log that cannot be opened writes nothing; the backup works without it.
    if (!folder.empty()) FLog.Create("BlockChain.BackUpRestore", folder);
}

void TBackUpRestoreBlockChain::WriteMsg(const std::string& AText) { platform::WriteOut(AText + "\n"); }

int64_t TBackUpRestoreBlockChain::BackUp(uint64_t ACount, const std::string& APath) {
    int64_t written = 0;
    try {
        if (FFileName.empty()) {
            // The made name stays in FFileName, so FileName() reports it and a second BackUp on
            // this object uses it again.
            FFileName =
                platform::FormatDateTime(platform::NowLocal(), "yyyymmdd_hhnnss_") + UInt64Text(ACount) + ".bak";
        }
        const std::string path = APath.empty() ? FFileName : (std::filesystem::path(APath) / FFileName).string();
        FLog.DoAlert(kProc, "FileName: " + path);

        platform::AtomicFileWriter file;
        std::string error;
        if (!file.Open(path, 0644, &error)) throw std::runtime_error(error);
        // Both ends are inclusive: for ACount 2500, k runs 0 to 2 and gives 0-1000, 1001-2001 and
        // 2002-2500. ACount 0 still gives one record.
        for (uint64_t k = 0; k <= ACount / kChunk; ++k) {
            const uint64_t begin = kChunk * k;
            const uint64_t end = std::min(begin + (kChunk - 1), ACount);
            FMemoryChains.Clear();
            const TBytes buffer = FMemoryChains.GetBlocksIntervalToBytes(begin, end);
            // An empty buffer is logged but does not stop the loop: its zero length is still
            // written, which keeps record k at position k.
            if (buffer.empty())
                FLog.DoError(kProc, "the main blocks " + UInt64Text(begin) + " to " + UInt64Text(end) +
                                        " cannot be exported: an empty record");
            WriteMsg("lenbuf: " + std::to_string(buffer.size()));
            const std::string header = TBuferHeader::FromBytes(buffer).ToString();
            WriteMsg("BuferHeader: " + header);
            FLog.DoAlert(kProc, "BuferHeader: " + header);

            ByteWriter length(4);
            length.Put(static_cast<int32_t>(buffer.size()));
            if (!file.Write(length.Bytes().data(), length.Bytes().size(), &error) ||
                !file.Write(buffer.data(), buffer.size(), &error))
                throw std::runtime_error(error);
            written += static_cast<int64_t>(buffer.size());
        }
        if (!file.Commit(&error)) throw std::runtime_error(error);
        return written;
    } catch (const std::exception& e) {
        FLog.DoError(kProc, "Count: " + std::to_string(written) + " Error: " + e.what());
        return 0;
    }
}
