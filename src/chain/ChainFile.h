// A chain data file, its block images back to back, with its index file. Both
// files stay open while the object lives.
//
// Appends are buffered: an image goes into a write buffer and its index record
// into memory, and Flush writes the images, flushes the data file to disk and
// only then writes and flushes the index records. So the index never names an
// image that is not on the disk, and opening the chain cuts off whatever a
// crash left in the data file past the last indexed image. Reads see every
// appended image at once, flushed or not. Writers flush once per batch of
// blocks; the destructor flushes what is left.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "chain/ChainTypes.h"
#include "chain/IndexFile.h"
#include "platform/File.h"

class TChainFile {
public:
    // Opens the data file at APath, creating it with `Data` (the genesis image)
    // when it is missing or empty, then opens or rebuilds its index and repairs
    // a torn append (each repair is logged). Throws std::runtime_error
    // "TChainFile.Create ERROR: ..." when the files cannot be opened or the
    // index cannot be rebuilt.
    TChainFile(const std::string& APath, TByteView Data) : TChainFile(APath, Data, "TChainFile") {}
    virtual ~TChainFile();
    TChainFile(const TChainFile&) = delete;
    TChainFile& operator=(const TChainFile&) = delete;

    const std::string& Path() const { return FPath; }

    // Image `from` (-1: the last one) into Data; false with Data empty, and a
    // logged error, when there is no such image or it cannot be read.
    bool TryRead(int64_t from, TBytes& Data);
    // Appends one image with its index record (kind and version from AHeader).
    // False, with nothing stored, when the image would end past byte
    // 2147483647 of the data file or cannot be buffered.
    bool TryWrite(TByteView Data, const THeader& AHeader);
    // Puts every appended image on the disk, then its index records. On
    // failure the appends since the last successful Flush are undone and the
    // answer is false.
    bool Flush();
    // Forgets the appends since the last successful Flush; the files are cut
    // back to what that Flush left.
    void DropPending();
    // Number of records - 1: all ones when the index holds none.
    uint64_t GetLastBlockNumber() const;
    // The data file's size; false when it is above 209,715,199 bytes.
    bool CheckFileSize(uint64_t& size) const;

protected:
    TChainFile(const std::string& APath, TByteView Data, std::string AClassName);
    // The log label of an operation: the class name, "." and the name.
    std::string Label(const char* operation) const;
    // Writes `AData` over the stored bytes of image `AIndex`; AData must have
    // the image's length. Throws on failure.
    void OverwriteImage(int64_t AIndex, TByteView AData);

    const std::string FClassName;

private:
    void Open(TByteView Data);
    void Repair();
    // Copies image `rec` into Data; throws when it lies outside the file.
    void ReadData(const TIndexData& rec, TBytes& Data);
    // Writes the buffer to the file (not yet to the disk).
    void WriteBuffer();
    void UndoPending();

    // Guards everything below; taken before the index file's lock.
    mutable std::recursive_mutex criticalSection;
    std::string FPath;
    platform::File FChainFile;
    std::unique_ptr<TIndexFile> FIndexFile;

    // Bytes [0, FWritten) are in the file, FBuffer holds [FWritten, FDataSize).
    uint64_t FDataSize = 0;
    uint64_t FWritten = 0;
    TBytes FBuffer;
    // The data size when the last Flush succeeded.
    uint64_t FFlushedSize = 0;
    // True when bytes were written to the file since the last flush to disk.
    bool FDirty = false;
};

// A chain file whose stored images can be overwritten in place (the balances
// index changes balances this way).
class TFastIndexFile : public TChainFile {
public:
    TFastIndexFile(const std::string& APath, TByteView Data);
    // Writes AData over image AIndex; AData must have the image's length.
    // False, with a logged error, when it cannot. The bytes reach the disk with
    // the next Flush.
    bool Rewrite(int64_t AIndex, TByteView AData);
};
