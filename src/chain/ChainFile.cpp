#include "chain/ChainFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "AppCore/Logs.h"
#include "platform/AtomicFile.h"

namespace {

// Appended images gather in memory up to this many bytes before they are
// written to the file in one call.
constexpr size_t kBufferLimit = size_t{1} << 20;
// Offsets in the index are signed 32-bit.
constexpr uint64_t kMaxDataSize = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
constexpr uint64_t kCheckedSizeLimit = 209715199;

}  // namespace

TChainFile::TChainFile(const std::string& APath, TByteView Data, std::string AClassName)
    : FClassName(std::move(AClassName)), FPath(APath) {
    std::lock_guard lock(criticalSection);
    try {
        Open(Data);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Create"), e.what());
        throw std::runtime_error(Label("Create") + " ERROR: " + e.what());
    }
}

TChainFile::~TChainFile() {
    std::lock_guard lock(criticalSection);
    if (FIndexFile) Flush();
}

std::string TChainFile::Label(const char* operation) const { return FClassName + "." + operation; }

void TChainFile::Open(TByteView Data) {
    const bool fresh = !platform::File::Exists(FPath);
    const bool staleIndex = fresh && platform::File::Exists(FPath + "Index");
    FChainFile.Open(FPath, true);
    uint64_t size = FChainFile.Size();
    if (size == 0) {
        if (!fresh) BlockChainLogs.DoAlert(Label("Create"), FPath + ": the data file is empty; writing block 0");
        try {
            FChainFile.WriteAt(0, Data.data(), Data.size());
            FChainFile.Sync();
            std::string error;
            if (!platform::SyncFolder(platform::FolderOfPath(FPath), &error)) throw std::runtime_error(error);
            size = Data.size();
        } catch (const std::exception& e) {
            BlockChainLogs.DoError(Label("Create"), e.what());
            size = FChainFile.Size();
        }
    }
    FIndexFile = std::make_unique<TIndexFile>(FPath, FChainFile, size);
    if (staleIndex) {
        // The index describes a data file that no longer exists.
        BlockChainLogs.DoAlert(Label("Create"), FPath + ": the data file was missing; rebuilding its index");
        FIndexFile->BuildNewIndex(FChainFile, size);
    }
    Repair();
}

void TChainFile::Repair() {
    uint64_t size = FChainFile.Size();
    FIndexFile->RepairRecords(FChainFile, size);
    if (FIndexFile->GetLastBlock() < 0 && size > 0) {
        BlockChainLogs.DoAlert(Label("Create"), FPath + ": the index holds no record; rebuilding it");
        FIndexFile->BuildNewIndex(FChainFile, size);
    }
    const uint64_t end = FIndexFile->EndOfLastImage();
    if (end < size) {
        BlockChainLogs.DoAlert(Label("Create"), FPath + ": cut off " + std::to_string(size - end) +
                                                    " bytes past the last indexed image");
        FChainFile.Truncate(end);
        FChainFile.Sync();
        size = end;
    }
    FDataSize = FWritten = FFlushedSize = size;
}

bool TChainFile::TryRead(int64_t from, TBytes& Data) {
    std::lock_guard lock(criticalSection);
    Data.clear();
    try {
        TIndexData rec;
        if (!FIndexFile->TryRead(from, rec))
            throw std::runtime_error("block " + std::to_string(from) + " is not in the index of " + FPath);
        ReadData(rec, Data);
        return true;
    } catch (const std::exception& e) {
        Data.clear();
        BlockChainLogs.DoError(Label("TryRead"), e.what());
        return false;
    }
}

void TChainFile::ReadData(const TIndexData& rec, TBytes& Data) {
    try {
        const auto start = static_cast<uint64_t>(rec.StartByte);
        if (rec.StartByte < 0 || start > FDataSize || rec.Size > FDataSize - start)
            throw std::runtime_error(FPath + ": the image of " + std::to_string(rec.Size) + " bytes at byte " +
                                     std::to_string(rec.StartByte) + " lies outside the data file of " +
                                     std::to_string(FDataSize) + " bytes");
        const auto n = static_cast<size_t>(rec.Size);
        Data.resize(n);
        if (start < FWritten) FChainFile.ReadAt(start, Data.data(), static_cast<size_t>(std::min<uint64_t>(n, FWritten - start)));
        if (n > 0 && start + n > FWritten) {
            const uint64_t from = std::max(start, FWritten);
            std::memcpy(Data.data() + (from - start), FBuffer.data() + (from - FWritten),
                        static_cast<size_t>(start + n - from));
        }
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("ReadData"), e.what());
        throw std::runtime_error(Label("ReadData") + " ERROR: " + e.what());
    }
}

bool TChainFile::TryWrite(TByteView Data, const THeader& AHeader) {
    std::lock_guard lock(criticalSection);
    try {
        const uint64_t start = FDataSize;
        if (start > kMaxDataSize || Data.size() > kMaxDataSize - start)
            throw std::runtime_error("an image of " + std::to_string(Data.size()) + " bytes at byte " +
                                     std::to_string(start) + " would end past byte 2147483647 of " + FPath);
        if (!FBuffer.empty() && FBuffer.size() + Data.size() > kBufferLimit) WriteBuffer();
        if (!Data.empty()) FBuffer.insert(FBuffer.end(), Data.begin(), Data.end());
        FDataSize += Data.size();
        try {
            FIndexFile->TryWrite({Data.size(), AHeader.TypeBlock, AHeader.VersionData, static_cast<int32_t>(start)});
        } catch (...) {
            // No record: take the image back so that a retry stores it once.
            FBuffer.resize(FBuffer.size() - Data.size());
            FDataSize = start;
            throw;
        }
        return true;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("TryWrite"), "IDBlock: " + UInt64Text(AHeader.IDBlock) + " TypeBlock: " +
                                                      std::to_string(static_cast<unsigned>(AHeader.TypeBlock)) +
                                                      " WitnessID: " + UInt64Text(AHeader.WitnessID) +
                                                      " ERROR: " + e.what());
        return false;
    }
}

void TChainFile::WriteBuffer() {
    if (FBuffer.empty()) return;
    try {
        FChainFile.WriteAt(FWritten, FBuffer.data(), FBuffer.size());
    } catch (...) {
        try {
            FChainFile.Truncate(FWritten);  // a partial write leaves nothing behind
        } catch (...) {
        }
        throw;
    }
    FWritten += FBuffer.size();
    FBuffer.clear();
    FDirty = true;
}

bool TChainFile::Flush() {
    std::lock_guard lock(criticalSection);
    if (FBuffer.empty() && !FDirty && !FIndexFile->HasPending()) return true;
    try {
        WriteBuffer();
        if (FDirty) {
            FChainFile.Sync();
            FDirty = false;
        }
        FIndexFile->Commit();
        FFlushedSize = FDataSize;
        return true;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Flush"),
                               std::string(e.what()) + "; the blocks appended since the last flush are dropped");
        UndoPending();
        return false;
    }
}

void TChainFile::DropPending() {
    std::lock_guard lock(criticalSection);
    if (FBuffer.empty() && FDataSize == FFlushedSize && !FIndexFile->HasPending()) return;
    UndoPending();
}

void TChainFile::UndoPending() {
    FBuffer.clear();
    FDataSize = FWritten = FFlushedSize;
    FDirty = true;
    try {
        FIndexFile->Rollback();
        FChainFile.Truncate(FFlushedSize);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Flush"), e.what());
    }
}

uint64_t TChainFile::GetLastBlockNumber() const { return static_cast<uint64_t>(FIndexFile->GetLastBlock()); }

bool TChainFile::CheckFileSize(uint64_t& size) const {
    std::lock_guard lock(criticalSection);
    size = FDataSize;
    return size <= kCheckedSizeLimit;
}

void TChainFile::OverwriteImage(int64_t AIndex, TByteView AData) {
    std::lock_guard lock(criticalSection);
    TIndexData rec;
    if (!FIndexFile->TryRead(AIndex, rec))
        throw std::runtime_error("block " + std::to_string(AIndex) + " is not in the index of " + FPath);
    const auto start = static_cast<uint64_t>(rec.StartByte);
    if (AData.size() != rec.Size)
        throw std::runtime_error(std::to_string(AData.size()) + " bytes cannot replace image " +
                                 std::to_string(AIndex) + " of " + std::to_string(rec.Size) + " bytes in " + FPath);
    if (rec.StartByte < 0 || start > FDataSize || rec.Size > FDataSize - start)
        throw std::runtime_error(FPath + ": image " + std::to_string(AIndex) + " lies outside the data file");
    const size_t n = AData.size();
    if (start < FWritten) {
        FChainFile.WriteAt(start, AData.data(), static_cast<size_t>(std::min<uint64_t>(n, FWritten - start)));
        FDirty = true;
    }
    if (n > 0 && start + n > FWritten) {
        const uint64_t from = std::max(start, FWritten);
        std::memcpy(FBuffer.data() + (from - FWritten), AData.data() + (from - start),
                    static_cast<size_t>(start + n - from));
    }
}

TFastIndexFile::TFastIndexFile(const std::string& APath, TByteView Data) : TChainFile(APath, Data, "TFastIndexFile") {}

bool TFastIndexFile::Rewrite(int64_t AIndex, TByteView AData) {
    try {
        OverwriteImage(AIndex, AData);
        return true;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Rewrite"), e.what());
        return false;
    }
}
