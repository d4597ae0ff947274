#include "facade/BlockCheck.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "AppCore/CryptoCore/Sha256.h"
#include "chain/BaseChain.h"
#include "chain/MainBlock.h"
#include "chain/Signing.h"
#include "facade/RangeStatement.h"

namespace {

// Account numbers are block numbers of the account chain, which reads
// numbers in the signed 32-bit range only.
constexpr uint64_t AccountNumberLimit = uint64_t{1} << 31;

std::string KindText(TTypesChain kind) { return std::to_string(static_cast<unsigned>(kind)); }

std::string NumbersReason(TTypesChain kind, uint64_t last, uint64_t n) {
    return "TypeChain: " + KindText(kind) + " LastIDBlock: " + UInt64Text(last) + " IDBlock: " + UInt64Text(n);
}

THash ChainedHash(const THash& APreviousHash, const TBaseBlock& ABlock) {
    const TBytes record = ABlock.GetDataWithoutHeader();
    ByteWriter w(THash::Size + record.size());
    w.Put(APreviousHash);
    w.PutBytes(record);
    return Sha256Hash(w.Bytes());
}

// The signature tests of a new block numbered 3 or more: "" when it passes,
// else the reason.
std::string WitnessReason(const TLinkChain& ALinkChain, TAccountKeys& AKeys, const TBaseBlock& ABlock,
                          const THash& APreviousHash) {
    const THeader& h = ABlock.Header;
    // Account 0, the genesis account, has no key: a wallet signs under it
    // until it has an account of its own.
    if (h.WitnessID == 0) return {};
    const std::string head = "Header: " + h.LogText();
    if (h.WitnessID >= AccountNumberLimit || h.WitnessID > ALinkChain.GetLastIDBlock(TTypesChain::Accounts))
        return head + " WitnessID: " + UInt64Text(h.WitnessID) + " has no account";
    const TPublicKey& key = AKeys.Get(h.WitnessID);
    if (key.IsEmpty()) return head + " WitnessID: " + UInt64Text(h.WitnessID) + " has no key";
    if (!CheckMainBlockData(ABlock, key, APreviousHash)) return head + " Bad Sign";
    if (h.TypeBlock == TTypesChain::Main && h.VersionData == 1) {
        const auto trx = TMainTrxV0::FromBytes(ABlock.GetDataWithoutHeader());
        if (!trx || !CheckPayload(key.View(), trx->MainInfo, trx->OwnerSign)) return head + " Bad OwnerSign";
    }
    return {};
}

bool Check(const TLinkChain& ALinkChain, TAccountKeys& AKeys, const TBaseBlock& ABlock, std::string& AReason) {
    const THeader& h = ABlock.Header;
    const TTypesChain kind = h.TypeBlock;
    const uint64_t n = h.IDBlock;
    const uint64_t last = ALinkChain.GetLastIDBlock(kind);

    // Past its first blocks, every main block names a block of another chain.
    if (kind == TTypesChain::Main && last >= 2 && h.VersionData <= 1) {
        const auto trx = TMainTrxV0::FromBytes(ABlock.GetDataWithoutHeader());
        if (!trx || trx->MainInfo.IDChain == 0 || trx->MainInfo.IDBlock == 0) {
            AReason = NumbersReason(kind, last, n);
            return false;
        }
    }
    if (n > 0 && last > 0 && n > last + 1) {
        AReason = NumbersReason(kind, last, n);
        return false;
    }
    if (n > 0 && n == last + 1) {
        const auto previous = ALinkChain.GetBlock(kind, last);
        if (!previous) throw std::runtime_error("the previous block " + UInt64Text(last) + " cannot be read");
        const THash& previousHash = previous->Header.CurrentHash;
        if (h.VersionData == 1 && ChainedHash(previousHash, ABlock) != h.CurrentHash) {
            AReason = "Header: " + h.LogText() + " Bad CurrentHash";
            return false;
        }
        if (n <= 2) return true;
        AReason = WitnessReason(ALinkChain, AKeys, ABlock, previousHash);
        return AReason.empty();
    }
    // A block the chain holds (or claims to): it must be the stored one.
    const auto stored = ALinkChain.GetBlock(kind, n);
    if (!stored) throw std::runtime_error("no stored block " + UInt64Text(n));
    if (stored->GetData() != ABlock.GetData()) {
        AReason = "Block exists. Header: " + stored->Header.LogText() + " Header: " + h.LogText() + " NOT EQUAL";
        return false;
    }
    return true;
}

}  // namespace

bool fnCheckBlock(const TLinkChain& ALinkChain, TAccountKeys& AKeys, const TBaseBlock& ABlock, std::string& AReason) {
    AReason.clear();
    try {
        return Check(ALinkChain, AKeys, ABlock, AReason);
    } catch (const std::exception& e) {
        AReason = "Header: " + ABlock.Header.LogText() + " Bad TypeChain: " + KindText(ABlock.Header.TypeBlock) +
                  " ERROR: " + e.what();
        return false;
    }
}

bool fnCheckBlock(const TLinkChain& ALinkChain, const TBaseBlock& ABlock, std::string& AReason) {
    TAccountKeys keys(ALinkChain);
    return fnCheckBlock(ALinkChain, keys, ABlock, AReason);
}

bool CheckMainBlockData(const TBaseBlock& ABlock, const TPublicKey& APublicKey, const THash& APreviousHash) {
    try {
        const THeader& h = ABlock.Header;
        if (h.VersionData == 1 && (h.TypeBlock == TTypesChain::Main || h.TypeBlock == TTypesChain::Transfers))
            return RangeStatementCovers(APublicKey, h.Sign, h.WitnessID, h.TypeBlock, h.IDBlock);
        if (h.VersionData != 0) return false;
        return !APublicKey.IsEmpty() && CheckDigest(APublicKey.View(), ChainedHash(APreviousHash, ABlock), h.Sign);
    } catch (const std::exception&) {
        return false;
    }
}
