// The adapters over a real node: the block check passes a chain it verifies
// and one whose main blocks carry no witness; the wallet adapter tells an
// open wallet from none.
#include <gtest/gtest.h>

#include "AppCore/Controller/HandlerAdapters.h"
#include "facade/NodeFixture.h"

TEST_F(NodeTest, HandlerChainAdapterChecksBlocks) {
    TNode a(Folder("A"));
    TWalletCore wallets;
    THandlerChainAdapter chain(a.Facade(), wallets);
    // Genesis only: no block carries a witness.
    EXPECT_TRUE(chain.CheckBlocks(0, 0));
    Bootstrap(a);
    const uint64_t last = chain.MainChainCount();
    EXPECT_EQ(last, a.Last(TTypesChain::Main));
    EXPECT_TRUE(chain.CheckBlocks(0, last));
    EXPECT_FALSE(chain.CheckBlocks(0, last + 1));  // past the end
    EXPECT_EQ(chain.TryGetAccountID(Wallet(1).GetAddress()), 2u);
    EXPECT_TRUE(chain.CheckAddress(Wallet(2).GetAddress()));
}

TEST_F(NodeTest, HandlerWalletAdapterTellsAnOpenWallet) {
    TNode a(Folder("A"));
    TWalletCore wallets;
    THandlerWalletAdapter wallet(wallets);
    EXPECT_FALSE(wallet.WalletOpen());
    std::filesystem::create_directories(Paths.load()->GetPathCryptoContainer());
    ASSERT_TRUE(wallets.TryCreateNewWallet("pass"));
    EXPECT_TRUE(wallet.WalletOpen());
    EXPECT_EQ(wallet.CurrentAddress(), wallets.CurrentWallet().GetAddress());
    EXPECT_EQ(wallet.CurrentWords(), wallets.CurrentWallet().GetWords());
    wallet.CloseWallet();
    EXPECT_FALSE(wallet.WalletOpen());
}
