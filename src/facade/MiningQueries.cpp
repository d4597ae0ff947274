// Queries about the mining right, the reward runs, services and the main
// chain. The holders of the right come from the mining chain's list in
// memory, service results from the query index.
#include <algorithm>
#include <stdexcept>

#include "chain/AccountChain.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "facade/BlockChainInquiries.h"

namespace {

// Orders texts by character code with lower-case ASCII letters taken as upper
// case; a prefix comes first.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    // The cast to unsigned char keeps bytes above 127 behind the ASCII characters, where a signed
    // char would put them first. 'b' (98) is compared as 66, equal to 'B', while '_' (95) stays as
    // it is and sorts after the letters.
    const auto up = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 'a' && u <= 'z' ? u - 32 : u;
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [&](char x, char y) { return up(x) < up(y); });
}

}  // namespace

// The last block number serves as the count, so block 0 is not counted.
uint64_t TBlockChainInquiries::TryGetCountQM() const { return MiningChain->GetLastBlockID(); }

bool TBlockChainInquiries::TryGetFunctionAboutOwningQM(uint64_t UID) const { return MiningChain->CheckOwner(UID); }

bool TBlockChainInquiries::TryCheckAccIDByMining(uint64_t AID) const { return MiningChain->CheckOwner(AID); }

// Each address is converted to text once and kept beside its hash, so the sort does not repeat the
// conversion for every comparison. An owner that the list holds twice appears twice here, whereas
// DoMining drops repeats.
std::vector<THash> TBlockChainInquiries::TryGetMiningInfo() const {
    std::vector<std::pair<std::string, THash>> holders;
    for (uint64_t owner : MiningChain->GetQMs()) {
        const THash address = TryGetAccountAddress(owner);
        holders.emplace_back(address.ToString(), address);
    }
    // Stable, so addresses that differ only in letter case keep the order of the mining chain's
    // list.
    std::stable_sort(holders.begin(), holders.end(),
                     [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });
    std::vector<THash> out;
    out.reserve(holders.size());
    for (const auto& h : holders) out.push_back(h.second);
    return out;
}

int64_t TBlockChainInquiries::TryGetLastMined() const {
    const auto block = MinedChain->GetKindBlock(MinedChain->GetLastBlockID());
    // A last block that is unreadable or of another version gives 0 instead of a time.
    return block && block->Header.VersionData == 0 ? block->Trx.MinedInfo.DateTime : 0;
}

// Extends a list the caller already has, so that repeated calls read only newer blocks. The list
// is taken by value and returned, which lets a caller move it in and avoid a copy.
std::vector<TMinedInfo> TBlockChainInquiries::TryGetMinedInfo2(std::vector<TMinedInfo> AData) const {
    const uint64_t last = MinedChain->GetLastBlockID();
    // The size of the list is the resume point: with 3 records passed in, reading starts at block
    // 4. An empty list starts at block 1, so block 0 is not read.
    for (uint64_t n = AData.size() + 1; n <= last; ++n) {
        const auto block = MinedChain->GetKindBlock(n);
        if (!block || block->Header.VersionData != 0) continue;
        const TMinedInfoV0& m = block->Trx.MinedInfo;
        AData.push_back({TryGetAccountAddress(m.IDWitness), m.FromBlock, m.DateTime});
    }
    // Records with the same time keep their relative order, which for newly read ones is block
    // order.
    std::stable_sort(AData.begin(), AData.end(),
                     [](const TMinedInfo& a, const TMinedInfo& b) { return a.DateTime < b.DateTime; });
    return AData;
}

std::vector<TMainInfo> TBlockChainInquiries::TryGetMainInfo2(std::vector<TMainInfo> AData) const {
    // Version-1 main blocks are not listed, so the list is shorter than the
    // chain: the scan resumes after the largest block it already holds.
    uint64_t from = 1;
    // Looks at every entry, so the list may arrive in any order. If the largest number held is 7
    // the scan starts at 8, however many entries there are.
    for (const TMainInfo& m : AData) from = std::max(from, m.MainChainID + 1);
    const uint64_t last = MainChain->GetLastBlockID();
    // The test for 0 ends the loop when n wraps after UINT64_MAX; with that as the last number, n
    // <= last alone would stay true forever.
    for (uint64_t n = from; n != 0 && n <= last; ++n) {
        const auto block = MainChain->GetKindBlock(n);
        if (!block || block->Header.VersionData != 0) continue;
        const TMainTrxV0& t = block->Trx;
        AData.push_back({t.MainInfo.IDChain, t.MainInfo.IDBlock, block->Header.IDBlock, t.MainInfo.HashBlock,
                         t.OwnerSign, block->Header.UnixTime, block->Header.WitnessID});
    }
    std::stable_sort(AData.begin(), AData.end(),
                     [](const TMainInfo& a, const TMainInfo& b) { return a.MainChainID < b.MainChainID; });
    return AData;
}

uint64_t TBlockChainInquiries::TryGetServiceID(const std::string& AName) const {
    // A name longer than a name record names no service (not the one of its
    // first bytes).
    if (AName.size() > TName::Size) return 0;
    try {
        return ServiceChain->GetIDService(AName);
    } catch (const std::exception&) {
        return 0;
    }
}

TServiceInfoV0 TBlockChainInquiries::TryGetServiceInfo(uint64_t ID) const {
    const auto block = ServiceChain->GetKindBlock(ID);
    // An unreadable block throws here, so a caller does not mistake an empty record for a service.
    if (!block) throw std::runtime_error("TBlockChainInquiries.TryGetServiceInfo: service block " + UInt64Text(ID) +
                                         " cannot be read");
    return block->Trx.ServiceInfo;
}

std::vector<TServiceResultV0> TBlockChainInquiries::TryGetServiceDataByID(uint64_t ID) {
    std::vector<TServiceResultV0> results;
    for (uint64_t n : FQueryIndex.ServiceResultBlocks(ID)) {
        const auto block = ServiceResultChain->GetKindBlock(n);
        // The index only proposes block numbers. Each block is read again and its own service ID
        // compared, so an entry that does not match the chain is dropped. The results keep the
        // order in which the index lists them.
        if (block && block->Header.VersionData == 0 && block->Trx.ServiceResultInfo.ID == ID)
            results.push_back(block->Trx);
    }
    return results;
}

std::vector<TServiceInfoV0> TBlockChainInquiries::TryGetServices(std::vector<TServiceInfoV0> AData) const {
    const uint64_t last = ServiceChain->GetLastBlockID();
    // Resumes by list size as TryGetMinedInfo2 does: two services passed in mean that block 3 is
    // read next.
    for (uint64_t n = AData.size() + 1; n <= last; ++n) {
        const auto block = ServiceChain->GetKindBlock(n);
        if (block && block->Header.VersionData == 0) AData.push_back(block->Trx.ServiceInfo);
    }
    // Services registered within the same second keep their relative order.
    std::stable_sort(AData.begin(), AData.end(),
                     [](const TServiceInfoV0& a, const TServiceInfoV0& b) { return a.UnixTime < b.UnixTime; });
    return AData;
}
