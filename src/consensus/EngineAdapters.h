// Adapters that give the consensus engine its views of the node's real
// objects.
#pragma once

#include "consensus/EnginePorts.h"

class TWalletCore;

// The open wallet of the wallet core.
class TWalletCoreAdapter : public IEngineWallet {
public:
    explicit TWalletCoreAdapter(TWalletCore& AWalletCore) : FWalletCore(AWalletCore) {}
    TPrivateKey CurrentPrivKey() override;

private:
    TWalletCore& FWalletCore;
};
