// Signing of approved blocks with the open wallet: the signer's id is the
// open wallet's account (WalletID), the key its private key.
#pragma once

#include "chain/BaseChain.h"
#include "wallet/WalletTypes.h"

// The signer keeps a copy of the wallet's private key for its lifetime.
TBlockSigner SignWithWallet(const TWallet& AWallet);
