// One block batch in memory: the header of the last buffer read and its pairs
// of main and sub-chain blocks. The facade makes one for each approval, export
// and import; the operations that build, export and read batches live in
// files of their own beside this one.
//
// Lock order: the facade's locks, then FCS, then a chain's locks.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AppCore/Logs.h"
#include "facade/BuferHeader.h"
#include "facade/ChainPair.h"
#include "facade/LinkChain.h"

struct TTakenImages;
class TAccountKeyCache;
class TVerifiedBlocks;

// The logs of the batches: "BlockChain.MemoryChains", "TMemoryChains.GetBlocks"
// and "TMemoryChains.Parse".
struct TMemoryChainsLogs {
    TLogs Main;
    TLogs GetBlocks;
    TLogs Parse;
};

class TMemoryChains {
public:
    using TarrayChainPair = std::vector<TChainPair>;

    // Copies the link and takes the three logs of the running network's log
    // folder: "BlockChain.MemoryChains", "TMemoryChains.GetBlocks" and
    // "TMemoryChains.Parse". The logs are shared by every instance and kept
    // open; they follow the log folder when it changes.
    explicit TMemoryChains(const TLinkChain& ALinkChain);
    ~TMemoryChains();
    TMemoryChains(const TMemoryChains&) = delete;
    TMemoryChains& operator=(const TMemoryChains&) = delete;

    // Drops the batch: every pair cleared and the pair list emptied.
    void Clear();

    const TLinkChain& LinkChain() const { return FLinkChain; }
    const TarrayChainPair& arrayChainPair() const { return FarrayChainPair; }
    const TBuferHeader& BuferHeader() const { return FBuferHeader; }
    int32_t CountMainBlocks() const { return FCountMainBlocks; }

    // Approval, export and import of batches (each in a file of its own).
    //
    // Approves every cached transaction into pairs signed by APrivKeyID with
    // APrivKey: the number of pairs, or -1 with AError after a failure.
    int32_t ApproveAllCachedToBytes(uint64_t APrivKeyID, const TPrivateKey& APrivKey, std::string& AError);
    // Puts the images the last approval took, except those a rule refused,
    // back at the front of their caches: for pairs that cannot be packed.
    void PutBackApproved();
    // The buffer of stored main blocks AIDIntervalBegin to AIDIntervalEnd
    // with their sub-chain blocks; empty when the range is not stored, a
    // pair cannot be rebuilt or the body would pass 2^31 - 1 bytes.
    TBytes GetBlocksIntervalToBytes(uint64_t AIDIntervalBegin, uint64_t AIDIntervalEnd);
    // The buffer of the pairs held; empty when there are none.
    TBytes arrayChainPairToBytes();
    // Reads a buffer: its header always, its pairs when it is accepted (not
    // empty, not older or newer than 10 minutes unless inForce, its body
    // within the buffer, hashing to BuferHash and made of whole pairs).
    void ParseBufer2(TByteView ABufer, bool inForce);
    // Checks and writes the pairs read, each whole or not at all, and flushes
    // the chains once. True when every pair was written or already stored.
    bool SetNewBlocks(std::string& AError);
    // What an import keeps beyond itself, owned by the facade: the parsed
    // keys of the witnesses, and the records of the blocks whose signatures
    // it tested (for the check of the chains that follows). Nothing is kept
    // without them.
    void UseRunMemory(TAccountKeyCache* AKeys, TVerifiedBlocks* AVerified) {
        FSharedKeys = AKeys;
        FVerified = AVerified;
    }
    // True when AStamp lies more than 10 whole minutes from ANow, either way.
    static bool IsBuferTimeout(const TUnixTime& ANow, const TUnixTime& AStamp);

private:
    // Guards the pair list and the batch header; re-entrant.
    std::recursive_mutex FCS;
    TLinkChain FLinkChain;
    int32_t FCountMainBlocks = 0;  // pairs taken from the last buffer read
    TBuferHeader FBuferHeader;     // header of the last buffer read
    TarrayChainPair FarrayChainPair;
    std::vector<TTakenImages> FTaken;  // what the last approval took from the caches
    TAccountKeyCache* FSharedKeys = nullptr;
    TVerifiedBlocks* FVerified = nullptr;
    TMemoryChainsLogs& FLogs;
    TLogs& FLog;
    TLogs& FLog1;
    TLogs& FLog2;
};

// Approves every cached transaction into ABatch and packs its pairs with
// APack: the buffer, empty when nothing was pending, with ACount the pairs
// made. Throws, with ACount -1, when the run fails or APack fails or gives
// nothing for the pairs made; every image the run took and no rule refused
// is then back in its cache.
using TPairsPacker = std::function<TBytes(TMemoryChains&)>;
TBytes ApproveAndPack(TMemoryChains& ABatch, uint64_t APrivKeyID, const TPrivateKey& APrivKey, int32_t& ACount,
                      const TPairsPacker& APack);

// The log "BlockChain.MemoryChains" for code of the batches that runs without
// an instance at hand; it writes to the same file as every instance's FLog.
TLogs& MemoryChainsLog();
