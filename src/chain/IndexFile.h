// The index file of a chain data file: one 14-byte record per stored image,
// record n for block n, held in memory and appended to the file in batches.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "chain/ChainTypes.h"
#include "platform/File.h"

class TIndexFile {
public:
    // Opens the index of the data file at APath (the file APath + "Index") and
    // loads its records; when the index file is missing it is rebuilt from the
    // first `dataSize` bytes of `data`. A partial trailing record is dropped
    // from the file. Throws std::runtime_error on failure.
    TIndexFile(const std::string& APath, const platform::File& data, uint64_t dataSize);
    TIndexFile(const TIndexFile&) = delete;
    TIndexFile& operator=(const TIndexFile&) = delete;

    const std::string& Path() const { return FPath; }

    // Number of records - 1: -1 when there is none.
    int64_t GetLastBlock() const;
    // Record `from` (-1: the last one); false when there is no such record.
    bool TryRead(int64_t from, TIndexData& Data) const;
    // Appends a record in memory; it reaches the file with the next Commit.
    void TryWrite(const TIndexData& Data);
    // Removes the last record, which must not be committed yet.
    void DropLast();

    // Writes the records appended since the last Commit and flushes the file.
    // Throws platform::FileError; the records then stay pending.
    void Commit();
    // Forgets the records appended since the last Commit and cuts the file
    // back to the committed records. Throws platform::FileError when the file
    // cannot be cut.
    void Rollback();
    bool HasPending() const;

    // Checks every record in memory: record 0 starts at byte 0, each later
    // one where the one before it ends, none is empty and each lies inside
    // the first `dataSize` bytes of the data file.
    // From the first record that fails, the records are taken again from the
    // images the data file holds there (no more than the index had), so a torn
    // or damaged record never decides where the data ends. The repair is
    // logged and written to the file. Only at open, before anything is
    // pending. Throws when an image met there has no known size.
    void RepairRecords(const platform::File& data, uint64_t dataSize);
    // Replaces every record by a rebuild from the data file (written to a new
    // file that is renamed over the old one).
    void BuildNewIndex(const platform::File& data, uint64_t dataSize);
    // The offset just past the last record's image; 0 without records.
    uint64_t EndOfLastImage() const;

private:
    void Load();

    // Guards FRecords, FCommitted and the file.
    mutable std::recursive_mutex criticalSection;
    std::string FOwnerPath;  // data file
    std::string FPath;       // FOwnerPath + "Index"
    platform::File FIndexFile;
    // Every record of the index; FRecords[0, FCommitted) are in the file.
    std::vector<TIndexData> FRecords;
    size_t FCommitted = 0;
};
