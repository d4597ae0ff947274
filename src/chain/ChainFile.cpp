#include "chain/ChainFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "AppCore/Logs.h"
#include "platform/AtomicFile.h"

namespace {

// Appended images gather in memory up to this many bytes before they are
// written to the file in one call. The buffer takes this room once and keeps
// it: a smaller buffer that stays put costs less than one that keeps growing
// into fresh memory.
constexpr size_t kBufferLimit = size_t{1} << 16;
// Offsets in the index are signed 32-bit.
constexpr uint64_t kMaxDataSize = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
// One byte under 200 MiB: CheckFileSize accepts 209715199 and refuses 209715200. It does not limit
// appending, which stops at kMaxDataSize.
constexpr uint64_t kCheckedSizeLimit = 209715199;
// Bytes read from the data file at a time while walking its images.
constexpr size_t kChunk = size_t{1} << 20;

// How a walk over the images of a data file ended.
enum class TWalkEnd {
    AtEnd,       // the last image ends where the file ends
    Partial,     // the file ends inside an image: an append a crash cut short
    NotAnImage,  // the bytes there are no image of the chain
};

// The records describe the whole images found before `stop` and are filled however the walk ended,
// so a partial tail does not lose the images ahead of it.
struct TWalk {
    std::vector<TIndexData> records;
    TWalkEnd end = TWalkEnd::AtEnd;
    uint64_t stop = 0;  // where the walk ended
    std::string why;    // for NotAnImage
};

// Walks the images that follow one another from byte `pos` (image number
// `number`) to the end of the data file, by their headers and the size table.
// An image is taken when it is of `kind` (and of `version`, for fast-index
// files, whose images all share one), has a known size, carries its own
// number (chain images; fast-index images carry none) and lies whole inside
// the file.
TWalk WalkImages(const std::string& path, const platform::File& data, uint64_t pos, uint64_t dataSize,
                 uint64_t number, TTypesChain kind, uint8_t version) {
    TWalk walk;
    TBytes buf;
    uint64_t bufStart = 0;
    for (;; ++number) {
        walk.stop = pos;
        if (pos >= dataSize) return walk;
        if (dataSize - pos < THeader::Size) {
            walk.end = TWalkEnd::Partial;
            return walk;
        }
        // Reads a new chunk when the header at `pos` is not wholly in the buffer. The chunk starts
        // at `pos` itself, so a header across a chunk border is read again in one piece: with
        // bytes 0 to 1048575 loaded, a header at 1048570 starts a new chunk there. At least a
        // header's length is left in the file at this point, so the parse below has enough bytes.
        if (pos < bufStart || pos + THeader::Size > bufStart + buf.size()) {
            bufStart = pos;
            buf.resize(static_cast<size_t>(std::min<uint64_t>(kChunk, dataSize - pos)));
            data.ReadAt(pos, buf.data(), buf.size());
        }
        const auto h = THeader::FromBytes(TByteView(buf).subspan(static_cast<size_t>(pos - bufStart)));
        const int64_t size = BlockSizeByType(h->TypeBlock, h->VersionData);
        const auto notAnImage = [&](const std::string& why) {
            walk.end = TWalkEnd::NotAnImage;
            walk.why = path + ": the bytes at " + std::to_string(pos) + " are no image of block " +
                       std::to_string(number) + ": " + why;
            return walk;
        };
        if (h->TypeBlock != kind)
            return notAnImage("kind " + std::to_string(static_cast<unsigned>(h->TypeBlock)) + " instead of " +
                              std::to_string(static_cast<unsigned>(kind)));
        if (kind == TTypesChain::FastIndex && h->VersionData != version)
            return notAnImage("version " + std::to_string(h->VersionData) + " instead of " + std::to_string(version));
        // Besides being unknown, a size of 0 would leave `pos` where it is and the walk would not
        // end.
        if (size <= 0)
            return notAnImage("version " + std::to_string(h->VersionData) + " of its kind has no known size");
        if (kind != TTypesChain::FastIndex && h->IDBlock != number)
            return notAnImage("it carries the number " + UInt64Text(h->IDBlock));
        // Compared with the bytes left, so no sum can overflow. In a file of 1000 bytes, an image
        // of 150 at byte 900 has only 100 left: the walk ends as Partial with `stop` at 900, the
        // place to cut.
        if (static_cast<uint64_t>(size) > dataSize - pos) {
            walk.end = TWalkEnd::Partial;
            return walk;
        }
        // Bounding the end also bounds the start, which the record below stores as a signed 32-bit
        // number.
        if (pos + static_cast<uint64_t>(size) > kMaxDataSize) return notAnImage("it ends past byte 2147483647");
        walk.records.push_back({static_cast<uint64_t>(size), h->TypeBlock, h->VersionData, static_cast<int32_t>(pos)});
        pos += static_cast<uint64_t>(size);
    }
}

std::string RecordText(const TIndexData& r) {
    return "{Size " + std::to_string(r.Size) + ", TypeChain " + std::to_string(static_cast<unsigned>(r.TypeChain)) +
           ", VersionData " + std::to_string(r.VersionData) + ", StartByte " + std::to_string(r.StartByte) + "}";
}

}  // namespace

// The genesis image fixes the kind and version that Repair demands of images it has to index
// again, so both are set before Open. Every failure leaves as one std::runtime_error with the
// class label in front.
TChainFile::TChainFile(const std::string& APath, TByteView Data, std::string AClassName)
    : FClassName(std::move(AClassName)), FPath(APath) {
    std::lock_guard lock(criticalSection);
    try {
        const auto genesis = THeader::FromBytes(Data);
        if (!genesis) throw std::runtime_error("the genesis image of " + FPath + " is shorter than a header");
        FKind = genesis->TypeBlock;
        FVersion = genesis->VersionData;
        Open(Data);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Create"), e.what());
        throw std::runtime_error(Label("Create") + " ERROR: " + e.what());
    }
}

TChainFile::~TChainFile() {
    std::lock_guard lock(criticalSection);
    if (!FIndexFile) return;
    // The index is synced only after a successful Flush; when that fails, the records on disk may
    // lag and the next open takes them again from the data file.
    if (Flush()) SyncIndex();
}

std::string TChainFile::Label(const char* operation) const { return FClassName + "." + operation; }

void TChainFile::Open(TByteView Data) {
    // Tested before the file is opened. Later on, `fresh` only keeps Repair from raising alerts
    // about a chain that is simply new.
    const bool fresh = !platform::File::Exists(FPath);
    if (fresh && platform::File::Exists(FPath + "Index")) {
        // The index describes a data file that no longer exists.
        BlockChainLogs.DoAlert(Label("Create"), FPath + ": the data file was missing; its old index is dropped");
        std::error_code ec;
        std::filesystem::remove(FPath + "Index", ec);
        if (ec) throw std::runtime_error(FPath + "Index: " + ec.message());
    }
    FChainFile.Open(FPath, true);
    FIndexFile = std::make_unique<TIndexFile>(FPath);
    Repair(Data, fresh);
}

// Brings index and data file into agreement before the first read. With 5 records of which 3 are
// good, records 3 and 4 are dropped from memory, the walk starts where image 2 ends and expects
// number 3, and the index file is rewritten from record 3.
void TChainFile::Repair(TByteView Data, bool fresh) {
    uint64_t size = FChainFile.Size();
    const size_t had = FIndexFile->Count();
    const size_t good = FIndexFile->GoodRecords(size);
    TIndexData bad;
    // Read for the alert now, because KeepFirst forgets it.
    if (good < had) FIndexFile->TryRead(static_cast<int64_t>(good), bad);
    FIndexFile->KeepFirst(good);  // memory only: records are rewritten below
    if (good < had)
        BlockChainLogs.DoAlert(Label("Create"), FPath + "Index: record " + std::to_string(good) + " " +
                                                    RecordText(bad) + " does not continue the records before it "
                                                    "within the data file of " + std::to_string(size) +
                                                    " bytes; dropped " + std::to_string(had - good) + " records");

    // Whole images past the last good record are indexed; a partial one is
    // cut off; anything else stops the open with the data file untouched.
    const uint64_t end = FIndexFile->EndOfLastImage();
    const TWalk walk = WalkImages(FPath, FChainFile, end, size, good, FKind, FVersion);
    if (walk.end == TWalkEnd::NotAnImage) throw std::runtime_error(walk.why);
    for (const TIndexData& r : walk.records) FIndexFile->TryWrite(r);
    if (!walk.records.empty() && !fresh)
        BlockChainLogs.DoAlert(Label("Create"), FPath + ": indexed " + std::to_string(walk.records.size()) +
                                                    " images after byte " + std::to_string(end) +
                                                    " that had no index record");
    const uint64_t found = size;
    // Taken after the walk's records were added, so it is true only when not even the first image
    // is whole.
    const bool empty = FIndexFile->Count() == 0;
    if (walk.end == TWalkEnd::Partial) {
        if (!empty)
            BlockChainLogs.DoAlert(Label("Create"), FPath + ": cut off " + std::to_string(size - walk.stop) +
                                                        " bytes of an image cut short at its end");
        FChainFile.Truncate(walk.stop);
        FChainFile.Sync();
        size = walk.stop;
    }

    if (empty) {
        // No chain without its genesis block: its bytes are fixed by kind and
        // network.
        if (!fresh)
            BlockChainLogs.DoAlert(Label("Create"), FPath + ": the data file of " + std::to_string(found) +
                                                        " bytes holds no whole first block; wrote block 0 again");
        FChainFile.Truncate(0);
        FChainFile.WriteAt(0, Data.data(), Data.size());
        FChainFile.Sync();
        std::string error;
        // Syncing the file does not by itself make its name in the folder durable, so the folder
        // is synced as well before the chain counts as created.
        if (!platform::SyncFolder(platform::FolderOfPath(FPath), &error)) throw std::runtime_error(error);
        size = Data.size();
        FIndexFile->TryWrite({Data.size(), FKind, FVersion, 0});
    }
    // The count alone is not enough: if 2 of 5 records were bad and the walk found 2 images in
    // their place, the count is 5 again, yet records 3 and 4 in the file are still the old ones.
    if (FIndexFile->Count() != had || good < had) FIndexFile->RewriteFrom(good);
    // Everything found is on the disk, so the three marks meet and the buffer is empty.
    FDataSize = FWritten = FFlushedSize = size;
    FFlushedCount = FIndexFile->Count();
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

bool TChainFile::TryReadRange(uint64_t AFrom, uint64_t ACount, TBytes& AData, std::vector<size_t>& ASizes) {
    std::lock_guard lock(criticalSection);
    AData.clear();
    ASizes.clear();
    try {
        std::vector<TIndexData> recs;
        TIndexData rec;
        for (uint64_t k = 0; k < ACount && AFrom + k <= static_cast<uint64_t>(INT64_MAX); ++k) {
            if (!FIndexFile->TryRead(static_cast<int64_t>(AFrom + k), rec)) break;
            recs.push_back(rec);
        }
        bool backToBack = !recs.empty();
        for (size_t k = 1; k < recs.size() && backToBack; ++k)
            backToBack = recs[k].StartByte >= 0 &&
                         static_cast<uint64_t>(recs[k].StartByte) ==
                             static_cast<uint64_t>(recs[k - 1].StartByte) + recs[k - 1].Size;
        ASizes.reserve(recs.size());
        if (backToBack) {
            TIndexData span = recs.front();
            span.Size = static_cast<uint64_t>(recs.back().StartByte) + recs.back().Size -
                        static_cast<uint64_t>(span.StartByte);
            ReadData(span, AData);
            for (const TIndexData& r : recs) ASizes.push_back(static_cast<size_t>(r.Size));
            return true;
        }
        for (const TIndexData& r : recs) {
            ReadData(r, AData, AData.size());
            ASizes.push_back(static_cast<size_t>(r.Size));
        }
        return true;
    } catch (const std::exception& e) {
        AData.clear();
        ASizes.clear();
        BlockChainLogs.DoError(Label("TryReadRange"), e.what());
        return false;
    }
}

void TChainFile::ReadData(const TIndexData& rec, TBytes& AData, size_t AAt) {
    try {
        const auto start = static_cast<uint64_t>(rec.StartByte);
        if (rec.StartByte < 0 || start > FDataSize || rec.Size > FDataSize - start)
            throw std::runtime_error(FPath + ": the image of " + std::to_string(rec.Size) + " bytes at byte " +
                                     std::to_string(rec.StartByte) + " lies outside the data file of " +
                                     std::to_string(FDataSize) + " bytes");
        const auto n = static_cast<size_t>(rec.Size);
        AData.resize(AAt + n);
        uint8_t* const out = AData.data() + AAt;
        if (start < FWritten) FChainFile.ReadAt(start, out, static_cast<size_t>(std::min<uint64_t>(n, FWritten - start)));
        if (n > 0 && start + n > FWritten) {
            const uint64_t from = std::max(start, FWritten);
            std::memcpy(out + (from - start), FBuffer.data() + (from - FWritten), static_cast<size_t>(start + n - from));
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
        if (FBuffer.capacity() < kBufferLimit) FBuffer.reserve(kBufferLimit);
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
        FStorageEpisode.Failed(FPath, e);
        BlockChainLogs.DoError(Label("TryWrite"), "IDBlock: " + UInt64Text(AHeader.IDBlock) + " TypeBlock: " +
                                                      std::to_string(static_cast<unsigned>(AHeader.TypeBlock)) +
                                                      " WitnessID: " + UInt64Text(AHeader.WitnessID) +
                                                      " ERROR: " + e.what());
        return false;
    }
}

// Moves the buffer to the end of the written part without syncing; FDirty tells Flush that a sync
// is due. On failure FWritten and the buffer stay as they were, so the images are still readable
// from memory.
void TChainFile::WriteBuffer() {
    // An earlier cut failed and stale bytes may lie past FWritten. They go first, since a shorter
    // write would leave some of them behind the new images.
    if (FNeedsCut) {
        FChainFile.Truncate(FWritten);
        FNeedsCut = false;
    }
    if (FBuffer.empty()) return;
    try {
        FChainFile.WriteAt(FWritten, FBuffer.data(), FBuffer.size());
    } catch (...) {
        try {
            FChainFile.Truncate(FWritten);  // a partial write leaves nothing behind
        } catch (...) {
            FNeedsCut = true;
        }
        throw;
    }
    FWritten += FBuffer.size();
    FBuffer.clear();
    FDirty = true;
}

bool TChainFile::Flush() {
    std::lock_guard lock(criticalSection);
    if (FBuffer.empty() && !FDirty && !FNeedsCut && FIndexFile->Count() == FFlushedCount) return true;
    if (!Sync()) return false;
    Commit();
    return true;
}

bool TChainFile::Sync() {
    std::lock_guard lock(criticalSection);
    bool synced = false;
    try {
        WriteBuffer();
        if (FDirty) {
            FChainFile.Sync();
            FDirty = false;
            synced = true;
        }
    } catch (const std::exception& e) {
        FStorageEpisode.Failed(FPath, e);
        BlockChainLogs.DoError(Label("Flush"),
                               std::string(e.what()) + "; the blocks appended since the last flush are dropped");
        UndoPending();
        return false;
    }
    // A sync that put bytes on the disk ends a storage fault episode.
    if (synced) FStorageEpisode.Succeeded();
    return true;
}

void TChainFile::Commit() {
    std::lock_guard lock(criticalSection);
    const uint64_t count = FIndexFile->Count();
    FFlushedSize = FDataSize;
    FFlushedCount = count;
    try {
        FIndexFile->Commit();
    } catch (const std::exception& e) {
        // The images are on the disk; their records are written with the
        // next batch, or taken from the data file when it is opened again.
        BlockChainLogs.DoError(Label("Flush"), e.what());
    }
}

bool TChainFile::SyncIndex() {
    std::lock_guard lock(criticalSection);
    try {
        FIndexFile->Sync();
        return true;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("SyncIndex"), e.what());
        return false;
    }
}

void TChainFile::UndoTo(uint64_t count) {
    std::lock_guard lock(criticalSection);
    // Flushed blocks cannot be undone. With 10 flushed and 13 stored, a count of 11 drops blocks
    // 11 and 12, while a count of 0 is raised to 10 and drops 10 to 12.
    count = std::max(count, FFlushedCount);
    if (count >= FIndexFile->Count()) return;
    TIndexData first;
    // The first dropped image starts where the kept data ends; its record must be read before
    // KeepFirst removes it.
    FIndexFile->TryRead(static_cast<int64_t>(count), first);
    const auto start = static_cast<uint64_t>(first.StartByte);
    FIndexFile->KeepFirst(static_cast<size_t>(count));  // never cuts the file: these records were not written
    FDataSize = start;
    // All dropped bytes are still in memory, so shortening the buffer is enough: with FWritten
    // 1000 and a start of 1100, its first 100 bytes stay.
    if (start >= FWritten) {
        FBuffer.resize(static_cast<size_t>(start - FWritten));
        return;
    }
    // The cut lies inside the written part, so everything buffered comes after it and goes too. If
    // the truncation fails, FNeedsCut has the next WriteBuffer repeat it before anything is
    // written.
    FBuffer.clear();
    FWritten = start;
    try {
        FChainFile.Truncate(start);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Flush"), e.what());
        FNeedsCut = true;
    }
}

void TChainFile::DropPending() {
    std::lock_guard lock(criticalSection);
    UndoPending();
}

void TChainFile::UndoPending() {
    const bool written = FWritten > FFlushedSize || FNeedsCut;
    FBuffer.clear();
    FDataSize = FWritten = FFlushedSize;
    FDirty = false;
    FIndexFile->KeepFirst(static_cast<size_t>(FFlushedCount));
    if (!written) return;
    // The images that reached the file are cut off and the cut put on the
    // disk, so a crash cannot bring them back.
    FNeedsCut = true;  // until the cut succeeds
    try {
        FChainFile.Truncate(FFlushedSize);
        FNeedsCut = false;
        FChainFile.Sync();
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("Flush"), e.what());
    }
}

uint64_t TChainFile::GetLastBlockNumber() const { return static_cast<uint64_t>(FIndexFile->GetLastBlock()); }

bool TChainFile::CheckFileSize(uint64_t& size) const {
    std::lock_guard lock(criticalSection);
    // Filled in whatever the answer, and counts buffered images too.
    size = FDataSize;
    return size <= kCheckedSizeLimit;
}

// Replaces ACount neighbouring images in place. The checks come before the first byte is changed,
// so a refused call alters nothing. The old bytes are not kept, and DropPending does not bring
// them back.
void TChainFile::OverwriteImages(int64_t AFirst, size_t ACount, TByteView AData) {
    std::lock_guard lock(criticalSection);
    TIndexData rec;
    uint64_t start = 0, size = 0;
    for (size_t k = 0; k < ACount; ++k) {
        const int64_t index = AFirst + static_cast<int64_t>(k);
        if (index < 0 || !FIndexFile->TryRead(index, rec))
            throw std::runtime_error("block " + std::to_string(index) + " is not in the index of " + FPath);
        if (k == 0) start = static_cast<uint64_t>(rec.StartByte);
        if (rec.StartByte < 0 || static_cast<uint64_t>(rec.StartByte) != start + size)
            throw std::runtime_error(FPath + ": image " + std::to_string(index) + " does not follow the one before it");
        size += rec.Size;
    }
    // The total must match because the index records are left alone, and their starts and sizes
    // have to fit the new images.
    if (AData.size() != size)
        throw std::runtime_error(std::to_string(AData.size()) + " bytes cannot replace " + std::to_string(ACount) +
                                 " images from " + std::to_string(AFirst) + " of " + std::to_string(size) +
                                 " bytes in " + FPath);
    if (ACount == 0) return;
    if (start > FDataSize || size > FDataSize - start)
        throw std::runtime_error(FPath + ": image " + std::to_string(AFirst) + " lies outside the data file");
    const size_t n = AData.size();
    // Split at FWritten as in ReadData, in the other direction. The part in the file needs a new
    // sync, hence FDirty; the buffered part goes out with the next WriteBuffer.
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

void TChainFile::StorageFailed(const std::exception& AError) {
    std::lock_guard lock(criticalSection);
    FStorageEpisode.Failed(FPath, AError);
}

TFastIndexFile::TFastIndexFile(const std::string& APath, TByteView Data) : TChainFile(APath, Data, "TFastIndexFile") {}

bool TFastIndexFile::Rewrite(int64_t AFirst, size_t ACount, TByteView AData) {
    try {
        OverwriteImages(AFirst, ACount, AData);
        return true;
    } catch (const std::exception& e) {
        StorageFailed(e);
        BlockChainLogs.DoError(Label("Rewrite"), e.what());
        return false;
    }
}
