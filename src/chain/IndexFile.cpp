#include "chain/IndexFile.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "AppCore/Logs.h"
#include "platform/AtomicFile.h"

namespace {

constexpr size_t kRecord = TIndexData::RecordSize;
// Bytes read from a file at a time while loading or rebuilding.
constexpr size_t kChunk = size_t{1} << 20;

void PutRecords(ByteWriter& w, const TIndexData* first, size_t n) {
    for (size_t i = 0; i < n; ++i) w.Put(first[i]);
}

// Appends to `out` the records of the images that follow one another from
// byte `pos` of the data file, by their headers and the size table, at most
// `maxCount` of them; an image cut short at the end of the file (a torn
// append) ends the walk. Throws on an image whose kind and version have no
// known size, and on one that would end past the signed 32-bit offsets.
void WalkImages(const std::string& path, const platform::File& data, uint64_t pos, uint64_t dataSize,
                uint64_t maxCount, std::vector<TIndexData>& out) {
    TBytes buf;
    uint64_t bufStart = 0;
    for (uint64_t n = 0; n < maxCount && pos < dataSize && dataSize - pos >= THeader::Size; ++n) {
        if (pos < bufStart || pos + THeader::Size > bufStart + buf.size()) {
            bufStart = pos;
            buf.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, dataSize - pos)));
            data.ReadAt(pos, buf.data(), buf.size());
        }
        const auto h = THeader::FromBytes(TByteView(buf).subspan(static_cast<size_t>(pos - bufStart)));
        const int64_t size = BlockSizeByType(h->TypeBlock, h->VersionData);
        if (size <= 0)
            throw std::runtime_error(path + ": image at byte " + std::to_string(pos) + " has kind " +
                                     std::to_string(static_cast<unsigned>(h->TypeBlock)) + " version " +
                                     std::to_string(h->VersionData) + ", which has no known size");
        if (static_cast<uint64_t>(size) > dataSize - pos) break;
        if (pos + static_cast<uint64_t>(size) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            throw std::runtime_error(path + ": image at byte " + std::to_string(pos) + " ends past byte 2147483647");
        out.push_back({static_cast<uint64_t>(size), h->TypeBlock, h->VersionData, static_cast<int32_t>(pos)});
        pos += static_cast<uint64_t>(size);
    }
}

std::string RecordText(const TIndexData& r) {
    return "{Size " + std::to_string(r.Size) + ", TypeChain " + std::to_string(static_cast<unsigned>(r.TypeChain)) +
           ", VersionData " + std::to_string(r.VersionData) + ", StartByte " + std::to_string(r.StartByte) + "}";
}

}  // namespace

TIndexFile::TIndexFile(const std::string& APath, const platform::File& data, uint64_t dataSize)
    : FOwnerPath(APath), FPath(APath + "Index") {
    std::lock_guard lock(criticalSection);
    if (!platform::File::Exists(FPath)) {
        BuildNewIndex(data, dataSize);
        return;
    }
    FIndexFile.Open(FPath, false);
    Load();
}

void TIndexFile::Load() {
    const uint64_t size = FIndexFile.Size();
    const uint64_t count = size / kRecord;
    if (size % kRecord != 0) {
        BlockChainLogs.DoAlert("TIndexFile.Create", FPath + ": dropped a partial record of " +
                                                        std::to_string(size % kRecord) + " bytes at its end");
        FIndexFile.Truncate(count * kRecord);
        FIndexFile.Sync();
    }
    FRecords.clear();
    FRecords.reserve(static_cast<size_t>(count));
    TBytes buf;
    for (uint64_t pos = 0; pos < count * kRecord;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk / kRecord * kRecord, count * kRecord - pos));
        buf.resize(n);
        FIndexFile.ReadAt(pos, buf.data(), n);
        ByteReader r(buf);
        while (!r.AtEnd()) FRecords.push_back(r.Read<TIndexData>());
        pos += n;
    }
    FCommitted = FRecords.size();
}

int64_t TIndexFile::GetLastBlock() const {
    std::lock_guard lock(criticalSection);
    return static_cast<int64_t>(FRecords.size()) - 1;
}

bool TIndexFile::TryRead(int64_t from, TIndexData& Data) const {
    std::lock_guard lock(criticalSection);
    if (FRecords.empty()) return false;
    if (from == -1) from = static_cast<int64_t>(FRecords.size()) - 1;
    if (from < 0 || static_cast<uint64_t>(from) >= FRecords.size()) return false;
    Data = FRecords[static_cast<size_t>(from)];
    return true;
}

void TIndexFile::TryWrite(const TIndexData& Data) {
    std::lock_guard lock(criticalSection);
    FRecords.push_back(Data);
}

void TIndexFile::DropLast() {
    std::lock_guard lock(criticalSection);
    if (FRecords.size() > FCommitted) FRecords.pop_back();
}

bool TIndexFile::HasPending() const {
    std::lock_guard lock(criticalSection);
    return FRecords.size() > FCommitted;
}

void TIndexFile::Commit() {
    std::lock_guard lock(criticalSection);
    if (FRecords.size() == FCommitted) return;
    const size_t n = FRecords.size() - FCommitted;
    ByteWriter w(n * kRecord);
    PutRecords(w, FRecords.data() + FCommitted, n);
    FIndexFile.WriteAt(uint64_t{FCommitted} * kRecord, w.Bytes().data(), w.Size());
    FIndexFile.Sync();
    FCommitted = FRecords.size();
}

void TIndexFile::Rollback() {
    std::lock_guard lock(criticalSection);
    FRecords.resize(FCommitted);
    FIndexFile.Truncate(uint64_t{FCommitted} * kRecord);
}

void TIndexFile::RepairRecords(const platform::File& data, uint64_t dataSize) {
    std::lock_guard lock(criticalSection);
    size_t good = 0;
    uint64_t end = 0;  // where record `good` must start; never past dataSize
    for (; good < FRecords.size(); ++good) {
        const TIndexData& r = FRecords[good];
        if (r.StartByte < 0 || static_cast<uint64_t>(r.StartByte) != end || r.Size == 0 || r.Size > dataSize - end)
            break;
        end += r.Size;
    }
    FCommitted = FRecords.size();
    if (good == FRecords.size()) return;
    const TIndexData bad = FRecords[good];
    const size_t had = FRecords.size();
    std::vector<TIndexData> taken;
    WalkImages(FOwnerPath, data, end, dataSize, had - good, taken);
    FRecords.resize(good);
    FRecords.insert(FRecords.end(), taken.begin(), taken.end());
    ByteWriter w(taken.size() * kRecord);
    PutRecords(w, taken.data(), taken.size());
    // The new records go over the bad ones before the file is cut, so a crash
    // in between leaves records the next open checks again, never fewer.
    FIndexFile.WriteAt(uint64_t{good} * kRecord, w.Bytes().data(), w.Size());
    FIndexFile.Truncate(uint64_t{FRecords.size()} * kRecord);
    FIndexFile.Sync();
    FCommitted = FRecords.size();
    BlockChainLogs.DoAlert("TIndexFile.Create",
                           FPath + ": record " + std::to_string(good) + " " + RecordText(bad) +
                               " does not continue the records before it within the data file of " +
                               std::to_string(dataSize) + " bytes; took " + std::to_string(taken.size()) +
                               " records again from the images after byte " + std::to_string(end) +
                               " and dropped " + std::to_string(had - FRecords.size()));
}

uint64_t TIndexFile::EndOfLastImage() const {
    std::lock_guard lock(criticalSection);
    if (FRecords.empty()) return 0;
    const TIndexData& r = FRecords.back();
    return static_cast<uint64_t>(r.StartByte) + r.Size;
}

void TIndexFile::BuildNewIndex(const platform::File& data, uint64_t dataSize) {
    std::lock_guard lock(criticalSection);
    std::vector<TIndexData> records;
    WalkImages(FOwnerPath, data, 0, dataSize, std::numeric_limits<uint64_t>::max(), records);
    ByteWriter w(records.size() * kRecord);
    PutRecords(w, records.data(), records.size());
    std::string error;
    FIndexFile.Close();
    if (!platform::WriteFileAtomic(FPath, TByteView(w.Bytes()), 0644, &error)) throw std::runtime_error(error);
    FIndexFile.Open(FPath, false);
    FRecords = std::move(records);
    FCommitted = FRecords.size();
    BlockChainLogs.DoAlert("TIndexFile.BuildNewIndex",
                           FPath + ": rebuilt " + std::to_string(FRecords.size()) + " records from the data file");
}
