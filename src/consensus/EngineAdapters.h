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
