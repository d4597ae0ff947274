/*
 * Wraps SignBlock2 in a callback that owns its key and reads WalletID at each signing.
 */
#include "chain/WalletSigner.h"

#include "wallet/WalletCore.h"

TBlockSigner SignWithWallet(const TWallet& AWallet) {
    return [key = AWallet.PrivKey](TBaseBlock& ABlock, const THash& APreviousHash, uint64_t APreviosID) {
        return ABlock.SignBlock2(WalletID.load(), key, APreviousHash, APreviosID);
    };
}
