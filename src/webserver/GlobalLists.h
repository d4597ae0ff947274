// The chain-wide lists that "/api/general_info/" pages through, as the chain
// facade delivers them: each call extends a list by the entries of the chain
// blocks it does not cover yet, in the facade's order.
#pragma once

#include <cstdint>
#include <vector>

#include "AppCore/Types.h"
#include "chain/ChainInfo.h"
#include "chain/ServiceChain.h"
#include "chain/TokensBlock.h"

class IGlobalListSource {
public:
    virtual ~IGlobalListSource() = default;
    // The main-chain block count the facade determined last.
    virtual uint64_t MainChainCnt() = 0;
    virtual void TryGetAccounts(std::vector<TAccountInfo>& AList) = 0;          // by registration date
    virtual void TryGetTransactions(std::vector<TTransHistoryItem>& AList) = 0; // by block number
    virtual void TryGetTokensInfo(std::vector<TTokensInfoV0>& AList) = 0;       // by creation time
    virtual void TryGetServices(std::vector<TServiceInfoV0>& AList) = 0;        // by creation time
    virtual void TryGetMinedInfo2(std::vector<TMinedInfo>& AList) = 0;          // by date
    // Every holder of the mining right, built anew, by the hexadecimal text.
    virtual std::vector<THash> TryGetMiningInfo() = 0;
    virtual void TryGetMainInfo2(std::vector<TMainInfo>& AList) = 0;            // by main-chain id
};
