/*
 * Holds all index records in memory and brings the file up to them in batches. Two marks split the
 * vector: records below FCommitted are in the file, those below FSynced are flushed too, so
 * FSynced <= FCommitted <= FRecords.size(). TryWrite only grows memory, Commit moves the first
 * mark and Sync both. KeepFirst shortens memory and, if needed, the file, while RewriteFrom writes
 * a tail of the records again.
 */
#include "chain/IndexFile.h"

#include <algorithm>
#include <stdexcept>

#include "AppCore/Logs.h"

namespace {

constexpr size_t kRecord = TIndexData::RecordSize;
// Bytes read from the file at a time while loading.
constexpr size_t kChunk = size_t{1} << 20;

TBytes RecordBytes(const TIndexData* first, size_t n) {
    ByteWriter w(n * kRecord);
    for (size_t i = 0; i < n; ++i) w.Put(first[i]);
    return w.Take();
}

}  // namespace

TIndexFile::TIndexFile(const std::string& APath) : FOwnerPath(APath), FPath(APath + "Index") {
    std::lock_guard lock(criticalSection);
    if (!platform::File::Exists(FPath)) {
        CreateNewFile();
        return;
    }
    FIndexFile.Open(FPath, false);
    Load();
}

void TIndexFile::CreateNewFile() {
    try {
        FIndexFile.Open(FPath, true);
        FIndexFile.Truncate(0);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError("TIndexFile.CreateNewFile", e.what());
        throw std::runtime_error("TIndexFile.CreateNewFile ERROR: " + std::string(e.what()));
    }
    FRecords.clear();
    FCount = 0;
    FCommitted = 0;
}

void TIndexFile::Load() {
    const uint64_t size = FIndexFile.Size();
    // Rounds down to whole records: a 45-byte file gives 3 records, and its last 3 bytes are cut
    // off below.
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
        // The chunk is rounded down to 74898 records (1048572 bytes), so no record straddles two
        // reads.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kChunk / kRecord * kRecord, count * kRecord - pos));
        buf.resize(n);
        FIndexFile.ReadAt(pos, buf.data(), n);
        ByteReader r(buf);
        while (!r.AtEnd()) FRecords.push_back(r.Read<TIndexData>());
        pos += n;
    }
    FCommitted = FSynced = FRecords.size();
    FCount = FRecords.size();
}

// The cast comes before the subtraction, so an empty index gives -1 instead of wrapping around.
int64_t TIndexFile::GetLastBlock() const { return static_cast<int64_t>(FCount.load()) - 1; }

size_t TIndexFile::Count() const { return FCount.load(); }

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
    FCount = FRecords.size();
}

void TIndexFile::KeepFirst(size_t count) {
    std::lock_guard lock(criticalSection);
    if (count >= FRecords.size()) return;
    FRecords.resize(count);
    FCount = count;
    // Pending records vanish from memory alone. With 10 records and 8 committed, keeping 9 leaves
    // the file untouched, while keeping 5 cuts it to 70 bytes.
    if (count < FCommitted) {
        FCommitted = count;
        FSynced = std::min(FSynced, count);
        FIndexFile.Truncate(uint64_t{count} * kRecord);
    }
}

void TIndexFile::Commit() {
    std::lock_guard lock(criticalSection);
    if (FRecords.size() == FCommitted) return;
    const TBytes bytes = RecordBytes(FRecords.data() + FCommitted, FRecords.size() - FCommitted);
    // FCommitted moves only after the write returns, so a retry after an exception writes the same
    // records at the same offset.
    FIndexFile.WriteAt(uint64_t{FCommitted} * kRecord, bytes.data(), bytes.size());
    FCommitted = FRecords.size();
}

void TIndexFile::Sync() {
    std::lock_guard lock(criticalSection);
    // Commit takes the lock again, which works because the mutex is recursive. Even with nothing
    // pending, records from an earlier Commit may still need the flush below.
    Commit();
    if (FSynced == FCommitted) return;
    FIndexFile.Sync();
    FSynced = FCommitted;
}

size_t TIndexFile::GoodRecords(uint64_t dataSize) const {
    std::lock_guard lock(criticalSection);
    size_t good = 0;
    uint64_t end = 0;  // where record `good` must start; never past dataSize
    for (; good < FRecords.size(); ++good) {
        const TIndexData& r = FRecords[good];
        // Since `end` never passes dataSize, the subtraction cannot wrap. With dataSize 500 and
        // three adjoining images of 223 bytes, the third has only 54 bytes left, so the result is
        // 2.
        if (r.StartByte < 0 || static_cast<uint64_t>(r.StartByte) != end || r.Size == 0 || r.Size > dataSize - end)
            break;
        end += r.Size;
    }
    return good;
}

void TIndexFile::RewriteFrom(size_t first) {
    std::lock_guard lock(criticalSection);
    // Records before `first` are not written here, yet all count as committed afterwards, so the
    // earlier ones must already be in the file.
    first = std::min(first, FRecords.size());
    const TBytes bytes = RecordBytes(FRecords.data() + first, FRecords.size() - first);
    FIndexFile.WriteAt(uint64_t{first} * kRecord, bytes.data(), bytes.size());
    FIndexFile.Truncate(uint64_t{FRecords.size()} * kRecord);
    FIndexFile.Sync();
    FCommitted = FSynced = FRecords.size();
}

uint64_t TIndexFile::EndOfLastImage() const {
    std::lock_guard lock(criticalSection);
    if (FRecords.empty()) return 0;
    const TIndexData& r = FRecords.back();
    return static_cast<uint64_t>(r.StartByte) + r.Size;
}
