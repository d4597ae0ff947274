// Adapters that give the consensus engine its views of the node's real
// objects.
#pragma once

#include "consensus/EnginePorts.h"

class TNetCore;
class TWalletCore;

// The network core.
class TNetCoreAdapter : public IEngineNet {
public:
    explicit TNetCoreAdapter(TNetCore& ANetCore) : FNetCore(ANetCore) {}
    int32_t SendPacket(TByteView ABuf) override;
    void SendToAllClient(TByteView ABuf) override;
    std::shared_ptr<IClient> ConnectToValidator(uint64_t AID, const std::string& ARemoteAddress,
                                                uint16_t ARemotePort) override;
    // Only an outgoing client can be the main one; any other connection
    // leaves the main client as it is.
    void SetMainClient(const std::shared_ptr<IClient>& AClient) override;

private:
    TNetCore& FNetCore;
};

// The open wallet of the wallet core.
class TWalletCoreAdapter : public IEngineWallet {
public:
    explicit TWalletCoreAdapter(TWalletCore& AWalletCore) : FWalletCore(AWalletCore) {}
    TPrivateKey CurrentPrivKey() override;

private:
    TWalletCore& FWalletCore;
};

class TBlockChainInquiries;

// The chain facade.
class TBlockChainInquiriesAdapter : public IEngineChain {
public:
    explicit TBlockChainInquiriesAdapter(TBlockChainInquiries& AInquiries) : FInquiries(AInquiries) {}
    uint64_t MainChainCount() override;
    THash GetMainLastblocHash() override;
    std::vector<uint64_t> GetQMs() override;
    TBytes GetAllCacheTrx() override;
    int32_t GetAllCacheTrxCount() override;
    int32_t CacheTrxCount() override;
    int32_t SetAllCacheTrx(TByteView AData) override;
    TBytes ApproveBlocksToBytes2(uint64_t APrivKeyID, const TPrivateKey& APrivKey, int32_t& ACount) override;
    bool SetNewBlocks(TByteView ABuf, std::string& AError) override;
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override;
    TPublicKey TryGetPublicKey(uint64_t AID) override;
    uint64_t TryGetAccountID(const THash& AAddress) override;

private:
    TBlockChainInquiries& FInquiries;
};
