// The file pair behind one fast index: a chain data file of fast-index images
// and its index file, in the fast-index folder of the running network. Image 0
// holds an all-zero record; image k holds record k.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "AppCore/ByteIO.h"
#include "chain/ChainFile.h"

class TFastIndexStore {
public:
    // Opens (creating when missing) the files AFolder/AName and
    // AFolder/AName + "Index" for records of `recordSize` bytes stored under
    // `version`. `rewritable` gives a file whose images can be overwritten in
    // place. Throws std::runtime_error when the files cannot be opened.
    TFastIndexStore(const std::string& AName, const std::string& AFolder, uint8_t version, size_t recordSize,
                    bool rewritable);
    // Forgets the appends no Sync put on the disk: an index reaches its
    // files only through its own checkpoints, after its chain's blocks.
    ~TFastIndexStore();
    TFastIndexStore(const TFastIndexStore&) = delete;
    TFastIndexStore& operator=(const TFastIndexStore&) = delete;

    const std::string& Path() const { return FPath; }
    // Number of stored images - 1 (0 when only image 0 is stored).
    uint64_t LastRecord() const { return ChainFile->GetLastBlockNumber(); }
    // The record bytes of image `pos`; false when the image cannot be read or
    // is not a fast-index image of this version and size.
    bool ReadRecord(uint64_t pos, TBytes& record);
    // Reads the records of images `from` to the last in order, each decoded
    // as a Record, into take(pos, record), which answers false to stop. The
    // position where reading stopped (a record that could not be read or
    // taken); nothing when every record was taken or no image is stored.
    template <class Record, class Take>
    std::optional<uint64_t> ReadRecords(uint64_t from, Take take) {
        TBytes bytes;
        const uint64_t last = LastRecord();
        for (uint64_t pos = from; last != UINT64_MAX && pos <= last; ++pos) {
            Record rec;
            if (!ReadRecord(pos, bytes) || !FromBytesExact(bytes, rec) || !take(pos, rec)) return pos;
        }
        return std::nullopt;
    }
    // Appends one image holding `record`; false when it is not stored.
    bool Append(TByteView record);
    // Overwrites the record of image `pos` in place (rewritable files only).
    bool Rewrite(uint64_t pos, TByteView record);
    // Overwrites the records of images `first` on in place, as many as
    // `records` holds back to back, with one write.
    bool RewriteRun(uint64_t first, TByteView records);
    // Puts every append and rewrite on the disk, and the index file too.
    // When the data cannot be put on the disk the appends since the last
    // Sync are dropped (rewrites in place cannot be taken back).
    bool Sync() { return ChainFile->Flush() && ChainFile->SyncIndex(); }
    // Forgets the appends since the last Sync.
    void DropPending() { ChainFile->DropPending(); }
    // Removes both files and creates them again holding only image 0.
    void Reset();

    // The folder of the fast indexes of the running network; throws when the
    // data folders are not known.
    static std::string DefaultFolder();

private:
    void Open();
    // The header of every image: kind FastIndex, the store's version.
    THeader ImageHeader() const;
    TBytes Image(TByteView record) const { return ImageHeader() + record; }

    std::string FPath;
    uint8_t FVersion;
    size_t FRecordSize;
    bool FRewritable;
    std::unique_ptr<TChainFile> ChainFile;
    // ChainFile when the store is rewritable, else null.
    TFastIndexFile* FRewriteFile = nullptr;
};
