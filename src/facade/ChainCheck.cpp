// Verification of the stored chains: each main block of a range and the
// block it records, by number and by their witnesses' signatures over the
// chained hashes, with progress on the console. A node that is its own
// default orator backs up the good part of its chains when a check fails.
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

#include "AppCore/Config.h"
#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Logs.h"
#include "chain/MainBlock.h"
#include "chain/MainChain.h"
#include "facade/AccountKeys.h"
#include "facade/BackUpRestoreBlockChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/BlockCheck.h"
#include "facade/CheckText.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

constexpr const char* kCheckBlock = "TBlockChainInquiries.CheckBlock";
constexpr const char* kCheckBlocks = "TBlockChainInquiries.CheckBlocks";

std::string ElapsedText(int64_t AStartMillis) {
    return platform::FormatDateTime(platform::UtcFromUnixMillis(platform::UnixMillisNow() - AStartMillis),
                                    "hh:nn:ss.zzz");
}

// The node is its own default orator: its first upstream entry is its own
// address and it listens on the port it connects to.
bool IsOwnDefaultOrator() {
    if (!Config || Config->FConnectTo.empty()) return false;
    return Config->FConnectTo.front() == Config->FStaticIP && Config->FServerPort == Config->FClientPort;
}

// The check's console output. On a terminal every progress line is written
// at once, rewriting the line in place; to a file or a pipe the same bytes go
// out in chunks, so a long check costs no write per block there.
class TCheckConsole {
public:
    ~TCheckConsole() { Flush(); }
    void Write(const std::string& AText) {
        FPending += AText;
        if (FTerminal || FPending.size() >= kChunk) Flush();
    }
    void Flush() {
        if (FPending.empty()) return;
        platform::WriteOut(FPending);
        FPending.clear();
    }

private:
    static constexpr size_t kChunk = 4096;
    const bool FTerminal = platform::StdoutIsTerminal();
    std::string FPending;
};

// The blocks of one chain that a check reads, taken from the chain a window
// of numbers at a time: the numbers a check asks for mostly follow one
// another.
class TBlockWindow {
public:
    // The block numbered ANumber; null when the chain gives none.
    const TBaseBlock* Get(TBaseChain& AChain, uint64_t ANumber) {
        if (ANumber < FFirst || ANumber - FFirst >= FBlocks.size()) {
            FBlocks = AChain.GetBlocks(ANumber, kSize);
            FFirst = ANumber;
        }
        return ANumber - FFirst < FBlocks.size() ? FBlocks[ANumber - FFirst].get() : nullptr;
    }

private:
    static constexpr uint64_t kSize = 256;
    uint64_t FFirst = 0;
    std::vector<std::unique_ptr<TBaseBlock>> FBlocks;
};

}  // namespace

namespace {

// The signature test of CheckBlock with the key parsed and, when AStatements
// is given, the statements opened last kept there. APreviousHash, when given,
// is the hash of the block before ABlock, already read.
bool SignatureTest(const TLinkChain& ALinkChain, const TBaseBlock& ABlock, const TParsedKey& APublicKey,
                   uint64_t ACountBlockInChain, TStatementMemo* AStatements, const THash* APreviousHash = nullptr) {
    const THeader& h = ABlock.Header;
    auto where = [&] {
        return " TypeBlock: " + std::to_string(static_cast<unsigned>(h.TypeBlock)) +
               " ACountBlockInChain: " + UInt64Text(ACountBlockInChain);
    };
    try {
        // A version-1 block carries its witness's statement of the range it
        // approved instead of a signature of its hash.
        if (h.VersionData == 1 && (h.TypeBlock == TTypesChain::Main || h.TypeBlock == TTypesChain::Transfers))
            return CheckMainBlockData(ABlock, APublicKey, THash{}, AStatements);
        const THash encrypted = THash::FromBytes(APublicKey.Open(h.Sign.View()));
        THash semi;
        if (h.VersionData == 0 && ALinkChain.ChainOf(h.TypeBlock)) {
            // The hash the witness signed: SHA-256 of the previous block's
            // hash and this block's record.
            if (ACountBlockInChain == 0) throw std::runtime_error("block 0 follows no block");
            THash previousHash;
            if (APreviousHash) {
                previousHash = *APreviousHash;
            } else {
                const auto previous = ALinkChain.GetBlock(h.TypeBlock, ACountBlockInChain - 1);
                if (!previous)
                    throw std::runtime_error("block " + UInt64Text(ACountBlockInChain - 1) + " cannot be read");
                previousHash = previous->Header.CurrentHash;
            }
            semi.data = Sha256Digest(previousHash.View(), ABlock.GetDataWithoutHeader());
        } else {
            semi = Sha256Hash(TBytes{});
        }
        if (encrypted == semi) return true;
        BlockChainLogs.DoAlert(kCheckBlock, where() + " EncryptedHash <> SemiHash EncryptedHash: " +
                                                encrypted.ToString() + " SemiHash: " + semi.ToString() +
                                                " EncryptedHash: " + encrypted.ToHexStr() +
                                                " SemiHash: " + semi.ToHexStr());
        return false;
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(kCheckBlock, where() + " ERROR: " + e.what());
        return false;
    }
}

}  // namespace

bool TBlockChainInquiries::CheckBlock(const TBaseBlock& ABlock, const TPublicKey& APublicKey,
                                      uint64_t ACountBlockInChain) {
    return SignatureTest(FLinkChain, ABlock, TParsedKey(APublicKey), ACountBlockInChain, nullptr);
}

bool TBlockChainInquiries::CheckSigned(const TBaseBlock& ABlock, const TParsedKey& APublicKey,
                                       uint64_t ACountBlockInChain, TStatementMemo& AStatements) {
    // A block this run's import tested, read back unchanged, under the same
    // key (and over the same previous hash) passes as its test passed then.
    const THeader& h = ABlock.Header;
    const bool byStatement =
        h.VersionData == 1 && (h.TypeBlock == TTypesChain::Main || h.TypeBlock == TTypesChain::Transfers);
    // The previous block's hash, read once for the record and the test.
    std::optional<THash> previousHash;
    try {
        const TPublicKey& key = APublicKey.Bytes();
        if (byStatement) {
            if (FVerified.Take(h.TypeBlock, ACountBlockInChain, SignatureTestDigest(ABlock, key, nullptr))) return true;
        } else if (h.VersionData == 0 && ACountBlockInChain > 0 && FLinkChain.ChainOf(h.TypeBlock)) {
            if (const auto previous = FLinkChain.GetBlock(h.TypeBlock, ACountBlockInChain - 1)) {
                previousHash = previous->Header.CurrentHash;
                if (FVerified.Take(h.TypeBlock, ACountBlockInChain, SignatureTestDigest(ABlock, key, &*previousHash)))
                    return true;
            }
        }
    } catch (const std::exception&) {
        // Tested in full below, which logs what fails.
    }
    FCheckBlocksTests.fetch_add(1, std::memory_order_relaxed);
    return SignatureTest(FLinkChain, ABlock, APublicKey, ACountBlockInChain, &AStatements,
                         previousHash ? &*previousHash : nullptr);
}

bool TBlockChainInquiries::CheckBlocks(uint64_t AFromID, uint64_t AToID) {
    if (AFromID == 0 && AToID == 0) return true;
    const int64_t start = platform::UnixMillisNow();
    BlockChainLogs.DoStartProcedure("CheckBlocks");
    BlockChainLogs.DoAlert("CheckBlocks", "AFromID: " + UInt64Text(AFromID) + " AToID: " + UInt64Text(AToID));
    bool result = false;
    std::optional<uint64_t> reached;  // the last main block checked
    // The keys are read from the account chain once per check (a key damaged
    // on disk shows in the check), and kept parsed for it.
    TAccountKeys keys(FLinkChain);
    const TParsedKey noKey{TPublicKey{}};
    auto keyOf = [&](uint64_t AAccount) -> const TParsedKey& {
        const TParsedKey* key = keys.Parsed(AAccount);
        return key ? *key : noKey;
    };
    TStatementMemo statements;
    TCheckConsole console;
    // One window for the main chain, one per kind of the blocks it names.
    TBlockWindow mains;
    std::array<TBlockWindow, 256> subs;
    for (uint64_t i = AFromID; i <= AToID; ++i) {
        if (FTerminated) return true;
        const TBaseBlock* main = mains.Get(*MainChain, i);
        const bool last = i == AToID;
        // A block without a witness (the genesis block, for one) is not
        // checked.
        if (main && main->Header.WitnessID == 0) {
            if (last) break;
            continue;
        }
        reached = i;
        bool mainFailed = !main || main->Header.IDBlock != i ||
                          !CheckSigned(*main, keyOf(main->Header.WitnessID), i, statements);
        bool subFailed = false;
        int64_t recordBlock = 0;  // the number the main record names
        uint64_t subBlock = 0;    // the number in the named block's header
        if (!mainFailed) {
            const TBaseBlock* sub = nullptr;
            // Main blocks of versions 0 and 1 hold the same record.
            const auto* trx = main->Header.VersionData <= 1 ? dynamic_cast<const TMainBlockV0*>(main) : nullptr;
            if (trx) {
                const auto kind = static_cast<TTypesChain>(trx->Trx.MainInfo.IDChain);
                recordBlock = trx->Trx.MainInfo.IDBlock;
                TBaseChain* chain = FLinkChain.ChainOf(kind);
                if (chain && recordBlock >= 0) {
                    try {
                        sub = subs[trx->Trx.MainInfo.IDChain].Get(*chain, static_cast<uint64_t>(recordBlock));
                    } catch (const std::exception& e) {
                        BlockChainLogs.DoError(kCheckBlocks, " AnyChainID: " + std::to_string(trx->Trx.MainInfo.IDChain) +
                                                                 " AnyBlockID: " + std::to_string(recordBlock) +
                                                                 " ERROR: " + e.what());
                    }
                }
            }
            if (sub) subBlock = sub->Header.IDBlock;
            subFailed = !sub || recordBlock < 0 || sub->Header.IDBlock != static_cast<uint64_t>(recordBlock) ||
                        !CheckSigned(*sub, keyOf(sub->Header.WitnessID), sub->Header.IDBlock, statements);
        }
        if (mainFailed || subFailed) {
            result = false;
            const std::string prefix = mainFailed ? "2. " : "";
            const std::string text = MainBlockCheckText(FLinkChain, main);
            BlockChainLogs.DoAlert(prefix + "CheckBlocks: AFromID " + UInt64Text(AFromID) + ", AToId " +
                                       UInt64Text(AToID),
                                   text);
            BlockChainLogs.DoAlert(prefix + "CheckBlocks: IDBlock " + UInt64Text(subBlock) + ", AnyBlockID " +
                                       std::to_string(recordBlock),
                                   text);
            console.Write("\n");
            break;
        }
        result = true;
        console.Write(CheckProgressLine(i, AToID));
        if (last) break;
    }

    // A check that stopped short keeps a backup of what came before.
    console.Flush();
    if (reached && *reached > 0 && (*reached < AToID || !result) && IsOwnDefaultOrator()) {
        TBackUpRestoreBlockChain backup(FLinkChain, "", "");
        const int64_t bytes = backup.BackUp(*reached - 1, "");
        BlockChainLogs.DoAlert(kCheckBlocks, "BackUp Count: " + UInt64Text(*reached - 1) +
                                                 " FileName: " + backup.FileName() + " cnt: " +
                                                 std::to_string(bytes) + " b Time execute: " + ElapsedText(start));
    }
    console.Write(CheckProgressLine(AToID, AToID));
    console.Flush();
    BlockChainLogs.DoEndProcedure("CheckBlocks");
    BlockChainLogs.DoAlert(kCheckBlocks, "Time execute: " + ElapsedText(start));
    return result;
}
