#include "facade/BlockCheck.h"

#include <exception>
#include <memory>
#include <stdexcept>

#include "AppCore/CryptoCore/Sha256.h"
#include "chain/BaseChain.h"
#include "chain/MainBlock.h"
#include "chain/Signing.h"
#include "facade/RangeStatement.h"
#include "facade/VerifiedBlocks.h"

namespace {

// Account numbers are block numbers of the account chain, which reads
// numbers in the signed 32-bit range only.
constexpr uint64_t AccountNumberLimit = uint64_t{1} << 31;

std::string KindText(TTypesChain kind) { return std::to_string(static_cast<unsigned>(kind)); }

std::string NumbersReason(TTypesChain kind, uint64_t last, uint64_t n) {
    return "TypeChain: " + KindText(kind) + " LastIDBlock: " + UInt64Text(last) + " IDBlock: " + UInt64Text(n);
}

// The hash of a block's image AImage over APreviousHash: its record is the
// image after the header.
THash ChainedHash(const THash& APreviousHash, TByteView AImage) {
    THash h;
    h.data = Sha256Digest(APreviousHash.View(), AImage.subspan(THeader::Size));
    return h;
}

// The image of ABlock, made in one buffer of this thread, reused block after
// block (valid until the next call on this thread).
TByteView ImageOf(const TBaseBlock& ABlock) {
    thread_local TBytes image;
    ABlock.GetDataInto(image);
    return image;
}

// The signature tests of a new block numbered 3 or more; AImage is its image.
bool CheckSignature(const TBaseBlock& ABlock, TByteView AImage, const TParsedKey& APublicKey,
                    const THash& APreviousHash, TStatementMemo* AStatements) {
    const THeader& h = ABlock.Header;
    if (h.VersionData == 1 && (h.TypeBlock == TTypesChain::Main || h.TypeBlock == TTypesChain::Transfers))
        return StatementCovers(
            AStatements ? AStatements->Open(APublicKey, h.Sign) : OpenRangeStatement(APublicKey, h.Sign), h.WitnessID,
            h.TypeBlock, h.IDBlock);
    if (h.VersionData != 0) return false;
    return !APublicKey.IsEmpty() && DigestOpens(APublicKey, ChainedHash(APreviousHash, AImage), h.Sign);
}

std::string WitnessReason(const TLinkChain& ALinkChain, TBlockChecks& AChecks, const TBaseBlock& ABlock,
                          TByteView AImage, const THash& APreviousHash) {
    const THeader& h = ABlock.Header;
    // Account 0, the genesis account, has no key: a wallet signs under it
    // until it has an account of its own.
    if (h.WitnessID == 0) return {};
    // The reason's text is made only for a refusal (the header's text is slow).
    auto refused = [&h](const std::string& why) { return "Header: " + h.LogText() + why; };
    if (h.WitnessID >= AccountNumberLimit || h.WitnessID > ALinkChain.GetLastIDBlock(TTypesChain::Accounts))
        return refused(" WitnessID: " + UInt64Text(h.WitnessID) + " has no account");
    const TParsedKey* key = AChecks.Keys.Parsed(h.WitnessID);
    if (!key) return refused(" WitnessID: " + UInt64Text(h.WitnessID) + " has no key");
    if (!CheckSignature(ABlock, AImage, *key, APreviousHash, &AChecks.Statements)) return refused(" Bad Sign");
    if (h.TypeBlock == TTypesChain::Main && h.VersionData == 1) {
        const auto trx = MainRecordOf(ABlock);
        if (!trx || !PayloadOpens(*key, trx->MainInfo, trx->OwnerSign)) return refused(" Bad OwnerSign");
    }
    // The test the chain check makes of this block passed: a version-1 block
    // by its statement alone, a version-0 block over its predecessor's hash.
    AChecks.SetSignedDigest(SignatureTestDigest(AImage, key->Bytes(), h.VersionData == 0 ? &APreviousHash : nullptr));
    return {};
}

bool Check(const TLinkChain& ALinkChain, TBlockChecks& AChecks, const TBaseBlock& ABlock, std::string& AReason) {
    AChecks.SetSignedDigest(std::nullopt);
    const THeader& h = ABlock.Header;
    const TTypesChain kind = h.TypeBlock;
    const uint64_t n = h.IDBlock;
    const uint64_t last = ALinkChain.GetLastIDBlock(kind);

    // Past its first blocks, every main block names a block of another chain.
    if (kind == TTypesChain::Main && last >= 2 && h.VersionData <= 1) {
        const auto trx = MainRecordOf(ABlock);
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
        THash previousHash;
        if (const THash* written = AChecks.WrittenHash(kind, last)) {
            previousHash = *written;
        } else {
            const auto previous = ALinkChain.GetBlock(kind, last);
            if (!previous) throw std::runtime_error("the previous block " + UInt64Text(last) + " cannot be read");
            previousHash = previous->Header.CurrentHash;
        }
        // The image is made once for the hash, the signature and its digest.
        const TByteView image = ImageOf(ABlock);
        if (h.VersionData == 1 && ChainedHash(previousHash, image) != h.CurrentHash) {
            AReason = "Header: " + h.LogText() + " Bad CurrentHash";
            return false;
        }
        if (n <= 2) return true;
        AReason = WitnessReason(ALinkChain, AChecks, ABlock, image, previousHash);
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

void TBlockChecks::Written(const TBaseBlock& ABlock) {
    FWritten[ABlock.Header.TypeBlock] = {ABlock.Header.IDBlock, ABlock.Header.CurrentHash};
}

// One hash is kept per kind, so once blocks 7 and 8 are written only 8 is found. The pointer leads
// into the map, and the next Written of that kind changes what it shows.
const THash* TBlockChecks::WrittenHash(TTypesChain AKind, uint64_t ANumber) const {
    const auto it = FWritten.find(AKind);
    return it != FWritten.end() && it->second.first == ANumber ? &it->second.second : nullptr;
}

bool fnCheckBlock(const TLinkChain& ALinkChain, TBlockChecks& AChecks, const TBaseBlock& ABlock, std::string& AReason) {
    AReason.clear();
    try {
        return Check(ALinkChain, AChecks, ABlock, AReason);
    } catch (const std::exception& e) {
        AReason = "Header: " + ABlock.Header.LogText() + " Bad TypeChain: " + KindText(ABlock.Header.TypeBlock) +
                  " ERROR: " + e.what();
        return false;
    }
}

bool fnCheckBlock(const TLinkChain& ALinkChain, const TBaseBlock& ABlock, std::string& AReason) {
    TBlockChecks checks(ALinkChain);
    return fnCheckBlock(ALinkChain, checks, ABlock, AReason);
}

bool CheckMainBlockData(const TBaseBlock& ABlock, const TParsedKey& APublicKey, const THash& APreviousHash,
                        TStatementMemo* AStatements) {
    try {
        return CheckSignature(ABlock, ImageOf(ABlock), APublicKey, APreviousHash, AStatements);
    } catch (const std::exception&) {
        return false;
    }
}

bool CheckMainBlockData(const TBaseBlock& ABlock, const TPublicKey& APublicKey, const THash& APreviousHash) {
    try {
        return CheckMainBlockData(ABlock, TParsedKey(APublicKey), APreviousHash, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}
