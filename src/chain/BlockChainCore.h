// The chain core: owns the eleven chains of the running network, opens them
// (creating them with their genesis blocks and fast indexes on a first
// start) in their fixed order, and the chain facade over them.
#pragma once

#include <memory>

#include "facade/BlockChainInquiries.h"
#include "facade/LinkChain.h"

// The chains' names, which are also their data file names; the account,
// token, transfer and service chains name their fast-index files the same.
// The commission chain's name begins with the Cyrillic capital Es (U+0421),
// as stored folders hold it.
namespace ChainNames {
inline constexpr const char* Main = "MainChain";
inline constexpr const char* Accounts = "AccountChain";
inline constexpr const char* MultiSign = "MultiSignChain";
inline constexpr const char* VotingResult = "VotingResultChain";
inline constexpr const char* Commission = "\xD0\xA1ommissionChain";
inline constexpr const char* Tokens = "TokensChain";
inline constexpr const char* Transfers = "TransfersChain";
inline constexpr const char* Mining = "MiningChain";
inline constexpr const char* Service = "ServicesChain";
inline constexpr const char* ServiceResult = "ServicesResultChain";
inline constexpr const char* Mined = "MinedChain";
}  // namespace ChainNames

class TBlockChainCore {
public:
    // Opens every chain of the running network (Paths, CurrentNet). When a
    // chain cannot be created or opened, logs and throws std::runtime_error
    // "BlockChain files not exists. ERROR: <message>" after freeing the
    // chains opened so far: the node never runs on part of its chains.
    TBlockChainCore();
    // Frees the facade, then the chains; pending images are lost, the files
    // stay.
    ~TBlockChainCore();
    TBlockChainCore(const TBlockChainCore&) = delete;
    TBlockChainCore& operator=(const TBlockChainCore&) = delete;

    const TLinkChain& LinkChain() const { return FLinkChain; }
    TBlockChainInquiries& Inquiries() { return *FInquiries; }

private:
    void Release();

    std::unique_ptr<TMainChain> MainChain;
    std::unique_ptr<TAccountChain> AccountsChain;
    std::unique_ptr<TMultiSignChain> MultiSignChain;
    std::unique_ptr<TVotingResultChain> VotingResultChain;
    std::unique_ptr<TCommissionChain> CommissionChain;
    std::unique_ptr<TTokensChain> TokensChain;
    std::unique_ptr<TTransferChain> TransfersChain;
    std::unique_ptr<TMiningChain> MiningChain;
    std::unique_ptr<TServiceChain> ServiceChain;
    std::unique_ptr<TServiceResultChain> ServiceResultChain;
    std::unique_ptr<TMinedChain> MinedChain;
    TLinkChain FLinkChain;
    std::unique_ptr<TBlockChainInquiries> FInquiries;
};
