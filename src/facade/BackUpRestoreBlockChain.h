// Backup of the stored chains: main blocks 0 to a number, with the blocks
// they record, as a file of block-batch buffers, each preceded by its
// length:
//     length (4, signed, little-endian) | buffer (length bytes) | ...
// Record k holds main blocks 1001k to 1001k + 1000 (the last ending at the
// backed-up number); a chunk that cannot be exported (one past the last main
// block among them) is a record of length 0. No file header.
//
// The file is written beside its target under a temporary name and renamed
// over it once complete, so an existing backup is replaced whole or not at
// all.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/Logs.h"
#include "facade/LinkChain.h"
#include "facade/MemoryChains.h"

class TBackUpRestoreBlockChain {
public:
    // Keeps the file name (empty: a name is made at the backup) and the
    // folder; opens the log "BlockChain.BackUpRestore" in the running
    // network's log folder.
    TBackUpRestoreBlockChain(const TLinkChain& ALinkChain, const std::string& AFileName, const std::string& APath);
    TBackUpRestoreBlockChain(const TBackUpRestoreBlockChain&) = delete;
    TBackUpRestoreBlockChain& operator=(const TBackUpRestoreBlockChain&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Writes main blocks 0 to ACount with their sub-chain blocks into the
    // file in the folder APath (empty: the working folder). Without a file
    // name the name is the local time "yyyymmdd_hhnnss_", ACount and ".bak".
    // The sum of the buffer lengths written (length fields not counted); 0,
    // logged, after a failure, which leaves no file behind.
    int64_t BackUp(uint64_t ACount, const std::string& APath);

    // One line straight to the console's standard output.
    static void WriteMsg(const std::string& AText);

private:
    std::string FFileName;
    std::string FPath;
    TLinkChain FLinkChain;
    TMemoryChains FMemoryChains;  // reused for every chunk
    TLogs FLog;
};
