// Batches into this node: reading a received buffer, then checking and
// writing its pairs.
#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "chain/BaseChain.h"
#include "chain/MainBlock.h"
#include "chain/MainChain.h"
#include "facade/AccountKeys.h"
#include "facade/BatchBody.h"
#include "facade/BlockCheck.h"
#include "facade/BlockWriter.h"
#include "facade/MemoryChains.h"
#include "facade/VerifiedBlocks.h"

namespace {

constexpr const char* kParse = "TMemoryChains.ParseBufer2";
constexpr const char* kSetNewBlocks = "TMemoryChains.SetNewBlocks";
// From this main number on every main block comes with the block it names.
constexpr uint64_t PairedFrom = 13;

// The pairs of a body that must be made of whole entries; throws on the
// first entry that is not.
std::vector<TChainPair> ReadEntries(TByteView ABody) {
    std::vector<TChainPair> pairs;
    ByteReader r(ABody);
    while (!r.AtEnd()) {
        const auto len = r.Read<uint16_t>();
        const TByteView bytes = r.View(len);
        if (!r.Ok()) throw std::runtime_error("entry " + std::to_string(pairs.size()) + " runs past the body");
        TChainPair pair = TChainPair::FromBytes(bytes);
        // Len counts only the blocks read: less than PairLen when a block
        // did not read or bytes are left over.
        if (pair.Len() != len)
            throw std::runtime_error("entry " + std::to_string(pairs.size()) + " is not one whole pair");
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// The main record of AMain names AChain: kind, low 32 bits of the number and
// hash.
bool NamesBlock(const TBaseBlock& AMain, const TBaseBlock& AChain) {
    const auto trx = MainRecordOf(AMain);
    return trx && trx->MainInfo.IDChain == static_cast<uint8_t>(AChain.Header.TypeBlock) &&
           static_cast<uint32_t>(trx->MainInfo.IDBlock) == static_cast<uint32_t>(AChain.Header.IDBlock) &&
           trx->MainInfo.HashBlock == AChain.Header.CurrentHash;
}

}  // namespace

bool TMemoryChains::IsBuferTimeout(const TUnixTime& ANow, const TUnixTime& AStamp) {
    try {
        return MinutesBetweenUnix(ANow, AStamp) > 10;
    } catch (const std::exception&) {
        return true;
    }
}

void TMemoryChains::ParseBufer2(TByteView ABufer, bool inForce) {
    FBuferHeader = TBuferHeader::FromBytes(ABufer);
    if (FBuferHeader.IsEmpty()) {
        FLog.DoError(kParse, "BuferHeader IsEmpty");
        return;
    }
    if (!inForce && IsBuferTimeout(TUnixTime::Now(), FBuferHeader.TimeStamp)) {
        FLog.DoError(kParse, "BuferHeader Timeout, TimeStamp: " + FBuferHeader.TimeStamp.ToString());
        return;
    }
    std::lock_guard lock(FCS);
    FarrayChainPair.clear();
    FCountMainBlocks = 0;
    try {
        const uint64_t start = FBuferHeader.Len();
        if (FBuferHeader.BuferSize < 0 || start > ABufer.size() ||
            static_cast<uint64_t>(FBuferHeader.BuferSize) > ABufer.size() - start) {
            FLog.DoError(kParse, "BuferHeader.BuferSize: " + std::to_string(FBuferHeader.BuferSize) +
                                     " out of the buffer of " + std::to_string(ABufer.size()) + " bytes");
            return;
        }
        const TByteView body = ABufer.subspan(start, static_cast<size_t>(FBuferHeader.BuferSize));
        const THash32 hash = BatchHash(FBuferHeader.TimeStamp, body);
        if (hash != FBuferHeader.BuferHash) {
            FLog.DoError(kParse, "BuferHeader.BuferHash <> Hash  BuferHash: " + FBuferHeader.BuferHash.ToString() +
                                     " Hash: " + hash.ToString());
            return;
        }
        FarrayChainPair = ReadEntries(body);
        FCountMainBlocks = static_cast<int32_t>(FarrayChainPair.size());
    } catch (const std::exception& e) {
        // A buffer that is not read whole gives nothing to write.
        FarrayChainPair.clear();
        FCountMainBlocks = 0;
        FLog.DoError(kParse, std::string("ERROR: ") + e.what());
    }
}

bool TMemoryChains::SetNewBlocks(std::string& AError) {
    AError.clear();
    if (!FLinkChain.IsOk()) {
        AError = "FLinkChain.IsOk = False";
        FLog.DoError(kSetNewBlocks, "ERROR: " + AError);
        return false;
    }
    if (FarrayChainPair.empty()) return false;

    TMainChain& mainChain = *FLinkChain.MainChain;
    TBlockChecks checks(FLinkChain, FSharedKeys);
    // The new blocks whose signatures the checks tested, for the check of the
    // chains that follows: kept only when the whole import is on the disk.
    struct TSigned {
        TTypesChain Kind;
        uint64_t Number;
        uint64_t Digest;
    };
    std::vector<TSigned> tested;
    // The main blocks this import wrote, in order, and the sub-chains it
    // wrote to: what the end of the import flushes.
    std::vector<TBlockRef> mainWritten;
    std::vector<TBaseChain*> touched;
    bool ok = true;
    std::string reason;
    try {
        for (const TChainPair& pair : FarrayChainPair) {
            const TBlockRef& main = pair.MainBlock();
            const TBlockRef& chain = pair.ChainBlock();
            if (!main) {
                AError = " MainBlock = nil ";
                FLog.DoAlert(kSetNewBlocks, "ALERT: " + AError);
                ok = false;
                break;
            }
            const uint64_t n = main->Header.IDBlock;
            if (!fnCheckBlock(FLinkChain, checks, *main, reason)) {
                FLog.DoError(kSetNewBlocks, "fnCheckBlock(MainBlock) ERROR: " + reason);
                AError = reason;
                ok = false;
                break;
            }
            const std::optional<uint64_t> mainDigest = checks.SignedDigest();
            if (n >= PairedFrom && !chain) {
                AError = " ChainBlock = nil MainBlock Header: " + main->Header.ToString();
                FLog.DoAlert(kSetNewBlocks, "ALERT: " + AError);
                ok = false;
                break;
            }
            if (n >= PairedFrom && !NamesBlock(*main, *chain)) {
                AError = "MainBlock Header: " + main->Header.ToString() +
                         " does not name ChainBlock Header: " + chain->Header.ToString();
                FLog.DoError(kSetNewBlocks, "fnCheckBlock(ChainBlock) ERROR: " + AError);
                ok = false;
                break;
            }
            // Both blocks are checked before either is written.
            if (chain && !fnCheckBlock(FLinkChain, checks, *chain, reason)) {
                FLog.DoError(kSetNewBlocks, "fnCheckBlock(ChainBlock) ERROR: " + reason);
                AError = reason;
                ok = false;
                break;
            }
            const std::optional<uint64_t> chainDigest = chain ? checks.SignedDigest() : std::nullopt;
            if (n == 0) continue;

            const uint64_t mainBefore = mainChain.GetLastBlockID();
            if (!WriteBlockToChain(FLinkChain, main.get(), reason)) {
                FLog.DoError(kSetNewBlocks, "MainBlock ERROR: " + reason);
                AError = reason;
                ok = false;
                break;
            }
            const bool mainNew = mainChain.GetLastBlockID() > mainBefore;
            if (mainNew) {
                mainWritten.push_back(main);
                checks.Written(*main);
                if (mainDigest) tested.push_back({TTypesChain::Main, n, *mainDigest});
            }
            if (!chain) {
                AError = " ChainBlock = nil MainBlock Header: " + main->Header.ToString();
                FLog.DoAlert(kSetNewBlocks, "ALERT: " + AError);
                continue;
            }
            TBaseChain* sub = FLinkChain.ChainOf(chain->Header.TypeBlock);
            const uint64_t subBefore = sub ? sub->GetLastBlockID() : 0;
            const bool written = WriteBlockToChain(FLinkChain, chain.get(), reason);
            const bool subNew = sub && sub->GetLastBlockID() > subBefore;
            if (subNew && std::find(touched.begin(), touched.end(), sub) == touched.end()) touched.push_back(sub);
            if (subNew) {
                checks.Written(*chain);
                if (chainDigest) tested.push_back({chain->Header.TypeBlock, chain->Header.IDBlock, *chainDigest});
            }
            if (!written) {
                AError = reason;
                FLog.DoError(kSetNewBlocks, "ChainBlock ERROR: " + reason);
                // A sub-chain block that was not stored takes its main block
                // back; one stored all the same keeps it, so the pair is whole.
                if (mainNew && !subNew) {
                    mainWritten.pop_back();
                    mainChain.DropPending();
                    for (const TBlockRef& b : mainWritten)
                        if (!mainChain.WriteApprovedBlock(*b)) throw std::runtime_error("main block lost");
                }
                ok = false;
                break;
            }
        }
    } catch (const std::exception& e) {
        AError = std::string("ERROR: ") + e.what();
        FLog.DoError(kSetNewBlocks, AError);
        ok = false;
    }

    // One flush per chain, the sub-chains first: a main block reaches the
    // disk only after the block it names.
    for (TBaseChain* sub : touched) {
        if (sub->Flush()) continue;
        if (ok) AError = "Flush ERROR: " + sub->Name();
        FLog.DoError(kSetNewBlocks, "ERROR: Flush " + sub->Name());
        ok = false;
        mainWritten.clear();
    }
    if (!mainWritten.empty() || ok) {
        if (!mainChain.Flush()) {
            if (ok) AError = "Flush ERROR: " + mainChain.Name();
            FLog.DoError(kSetNewBlocks, "ERROR: Flush " + mainChain.Name());
            ok = false;
        }
    } else {
        mainChain.DropPending();
    }
    if (ok && FVerified)
        for (const TSigned& t : tested) FVerified->Add(t.Kind, t.Number, t.Digest);
    return ok;
}
