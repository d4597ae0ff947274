// The index file of a chain data file: one 14-byte record per stored image,
// record n for block n, held in memory and written to the file after the
// images they describe are on the disk.
//
// The records can always be taken again from the data file, so the index
// file is written without a flush of its own on the write path and flushed
// only when asked (Sync): after a crash it may lack its newest records, which
// the chain file takes again from its images when it opens.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "chain/ChainTypes.h"
#include "platform/File.h"

class TIndexFile {
public:
    // Opens the index of the data file at APath (the file APath + "Index")
    // and loads its records; a missing index file is created empty
    // (CreateNewFile), silently. A partial trailing record is dropped from
    // the file. Throws std::runtime_error or platform::FileError on failure.
    explicit TIndexFile(const std::string& APath);
    TIndexFile(const TIndexFile&) = delete;
    TIndexFile& operator=(const TIndexFile&) = delete;

    const std::string& Path() const { return FPath; }

    // Number of records - 1: -1 when there is none.
    int64_t GetLastBlock() const;
    size_t Count() const;
    // Record `from` (-1: the last one); false when there is no such record.
    bool TryRead(int64_t from, TIndexData& Data) const;
    // Appends a record in memory; it reaches the file with the next Commit.
    void TryWrite(const TIndexData& Data);
    // Keeps the first `count` records and forgets the rest; records already
    // in the file are cut from it too. Throws platform::FileError when the
    // file cannot be cut (memory is then already cut).
    void KeepFirst(size_t count);

    // Writes the records not yet in the file, without flushing it. Throws
    // platform::FileError; the records then stay pending for the next call.
    void Commit();
    // Commit, then flushes the file to the disk.
    void Sync();

    // The number of leading records that describe the data file's images as
    // appends leave them: record 0 starts at byte 0, each later one where
    // the one before it ends, none is empty, each lies inside the first
    // `dataSize` bytes.
    size_t GoodRecords(uint64_t dataSize) const;
    // Writes records `first` to the last over the file and cuts the file
    // after them, then flushes it: new records go over old ones before
    // anything is cut, so a crash in between leaves records that the next
    // open checks again, never fewer.
    void RewriteFrom(size_t first);
    // The offset just past the last record's image; 0 without records.
    uint64_t EndOfLastImage() const;

private:
    void CreateNewFile();
    void Load();

    // Guards FRecords, FCommitted and the file.
    mutable std::recursive_mutex criticalSection;
    std::string FOwnerPath;  // data file
    std::string FPath;       // FOwnerPath + "Index"
    platform::File FIndexFile;
    // Every record of the index; FRecords[0, FCommitted) are in the file.
    std::vector<TIndexData> FRecords;
    // FRecords.size(), readable without the lock.
    std::atomic<size_t> FCount{0};
    size_t FCommitted = 0;
    // FRecords[0, FSynced) are on the disk.
    size_t FSynced = 0;
};
