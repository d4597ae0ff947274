#include "consensus/EngineAdapters.h"

#include "wallet/WalletCore.h"

TPrivateKey TWalletCoreAdapter::CurrentPrivKey() { return FWalletCore.CurrentWallet().PrivKey; }
