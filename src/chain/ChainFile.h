// A chain data file, its block images back to back, with its index file. Both
// files stay open while the object lives.
//
// Appends are buffered: an image goes into a write buffer and its index record
// into memory. The images appended between two Flush calls form a batch.
// Flush writes the batch's images and flushes the data file to the disk: that
// one fdatasync is the durable point of the batch. Only then are the batch's
// index records written to the index file, which is not flushed on this path
// (SyncIndex flushes it). Invariants:
//  - the index file never names an image that is not on the disk, since its
//    records are written after their images were flushed;
//  - every record, written or not, can be taken again from the data file: on
//    open, whole images of the chain's kind past the last good record are
//    indexed again, and only a partial image at the end (an append a crash
//    cut short) is cut off;
//  - a Flush that fails leaves nothing of its batch, in memory or in the
//    files: the data file is cut back to where the last good Flush left it.
// Reads see every appended image at once, flushed or not.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "chain/ChainTypes.h"
#include "chain/IndexFile.h"
#include "chain/StorageNotice.h"
#include "platform/File.h"

class TChainFile {
public:
    // Opens the data file at APath and its index, creating them with `Data`
    // (the genesis image, whose kind is the kind of every image of the file)
    // when they are missing. Opening repairs what a crash can leave: index
    // records that do not describe the data are dropped, whole images past
    // the last record are indexed, a partial image at the end is cut off, and
    // a data file that holds no whole first image gets the genesis image
    // again; each repair is logged, creating new files is not. Throws
    // std::runtime_error "TChainFile.Create ERROR: ..." when the files cannot
    // be opened or repaired (the data file is then left as it was).
    TChainFile(const std::string& APath, TByteView Data) : TChainFile(APath, Data, "TChainFile") {}
    // Flushes the last batch and the index file.
    virtual ~TChainFile();
    TChainFile(const TChainFile&) = delete;
    TChainFile& operator=(const TChainFile&) = delete;

    const std::string& Path() const { return FPath; }

    // Image `from` (-1: the last one) into Data; false with Data empty, and a
    // logged error, when there is no such image or it cannot be read.
    bool TryRead(int64_t from, TBytes& Data);
    // Images AFrom to AFrom + ACount - 1, as many of them as exist, one after
    // another into AData with the length of each in ASizes; back-to-back
    // images are read with one file read (for scans of the whole chain).
    // False with both empty, and a logged error, when one cannot be read.
    bool TryReadRange(uint64_t AFrom, uint64_t ACount, TBytes& AData, std::vector<size_t>& ASizes);
    // Appends one image with its index record (kind and version from AHeader)
    // to the batch. False, with nothing stored, when the image would end past
    // byte 2147483647 of the data file or cannot be buffered.
    bool TryWrite(TByteView Data, const THeader& AHeader);
    // Puts the batch on the disk (one fdatasync of the data file), then
    // writes its index records. False (logged) when the images cannot be put
    // on the disk: the batch is then dropped, from memory and from the file.
    // A failure to write the index records does not fail the batch: they
    // stay pending and are taken from the data file on the next open.
    bool Flush();
    // The two halves of Flush. Sync puts the batch's images on the disk
    // (false, with the batch dropped, as Flush); the batch stays open, so
    // that DropPending can still cut it off the disk. Commit, after a Sync
    // that answered true and before any other write, closes the batch and
    // writes its index records.
    bool Sync();
    void Commit();
    // Flushes the index file (after Flush); false, logged, when it cannot.
    bool SyncIndex();
    // Drops the images appended from number `count` on, which must not be
    // flushed yet (flushed images are never dropped).
    void UndoTo(uint64_t count);
    // Drops the whole batch; images of it that reached the file are cut off
    // and the cut is flushed.
    void DropPending();
    // Number of records - 1: all ones when the index holds none.
    uint64_t GetLastBlockNumber() const;
    // The data file's size; false when it is above 209,715,199 bytes.
    bool CheckFileSize(uint64_t& size) const;

protected:
    TChainFile(const std::string& APath, TByteView Data, std::string AClassName);
    // The log label of an operation: the class name, "." and the name.
    std::string Label(const char* operation) const;
    // Writes `AData` over the stored bytes of images AFirst to AFirst +
    // ACount - 1, which lie back to back; AData must have their length
    // together. Throws on failure.
    void OverwriteImages(int64_t AFirst, size_t ACount, TByteView AData);
    // A write of this file failed with AError: the operator's notice of a
    // storage failure, once per episode.
    void StorageFailed(const std::exception& AError);

    const std::string FClassName;

private:
    void Open(TByteView Data);
    // Brings the index level with the data file (see the constructor).
    void Repair(TByteView Data, bool fresh);
    // Copies image `rec` into Data from byte AAt on (Data is resized to end
    // with it); throws when it lies outside the file.
    void ReadData(const TIndexData& rec, TBytes& Data, size_t AAt = 0);
    // Writes the buffer to the file (not yet to the disk).
    void WriteBuffer();
    void UndoPending();

    // Guards everything below; taken before the index file's lock.
    mutable std::recursive_mutex criticalSection;
    std::string FPath;
    platform::File FChainFile;
    std::unique_ptr<TIndexFile> FIndexFile;
    // The kind (and, for fast-index files, the version) of every image.
    TTypesChain FKind = TTypesChain::Main;
    uint8_t FVersion = 0;

    // Bytes [0, FWritten) are in the file, FBuffer holds [FWritten, FDataSize).
    uint64_t FDataSize = 0;
    uint64_t FWritten = 0;
    TBytes FBuffer;
    // The data size and the number of images when the last Flush succeeded.
    uint64_t FFlushedSize = 0;
    uint64_t FFlushedCount = 0;
    // True when bytes were written to the file since the last flush to disk.
    bool FDirty = false;
    // True when the file may hold bytes past FWritten that a failed cut left;
    // the next Flush cuts them before anything else.
    bool FNeedsCut = false;
    // The operator is told once per episode of failed writes of this file.
    TStorageEpisode FStorageEpisode;
};

// A chain file whose stored images can be overwritten in place (the balances
// index changes balances this way).
class TFastIndexFile : public TChainFile {
public:
    TFastIndexFile(const std::string& APath, TByteView Data);
    // Writes AData over image AIndex; AData must have the image's length.
    // False, with a logged error, when it cannot. The bytes reach the disk with
    // the next Flush.
    bool Rewrite(int64_t AIndex, TByteView AData) { return Rewrite(AIndex, 1, AData); }
    // Writes AData over images AFirst to AFirst + ACount - 1 at once, as
    // Rewrite of each in turn would.
    bool Rewrite(int64_t AFirst, size_t ACount, TByteView AData);
};
