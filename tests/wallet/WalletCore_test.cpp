/*
 * Runs the wallet core on a real temporary folder and follows three things through its calls: the
 * open wallet, the global WalletID and the text of the wallet list. The core is built once the
 * folder and paths are set, and one test rebuilds it on the same folder to see what was kept on
 * disk. Storing and opening are separate steps for a restored wallet, while a newly created one is
 * open at once. Failed opens and removals leave no wallet open.
 */
#include "wallet/WalletCore.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/FileCipher.h"
#include "WalletSupport.h"

namespace fs = std::filesystem;

namespace {

std::string AddressOf(size_t i) { return MadeWallet(i).GetAddress().ToString(); }

std::string Lowered(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

class WalletCoreTest : public WalletFolderTest {
protected:
    void SetUp() override {
        WalletFolderTest::SetUp();
        // Set just before the core is built, so that a test finding NoWalletID afterwards knows
        // the old value was replaced.
        WalletID = 12345;
        core = std::make_unique<TWalletCore>();
    }
    // The core goes first, while the paths it was built on are still set; the base class then
    // clears them.
    void TearDown() override {
        core.reset();
        WalletFolderTest::TearDown();
    }
    std::unique_ptr<TWalletCore> core;
};

TEST_F(WalletCoreTest, CreateListOpenCloseRemove) {
    EXPECT_EQ(core->GetWallets(), "");
    EXPECT_EQ(WalletID, NoWalletID);
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());

    ASSERT_TRUE(core->TryCreateNewWallet("pw"));
    // Creating stores the wallet and also opens it, yet WalletID remains NoWalletID until
    // OpenWallet is called.
    const TWallet created = core->CurrentWallet();
    ASSERT_FALSE(created.IsEmpty());
    const std::string addr = created.GetAddress().ToString();
    EXPECT_EQ(core->GetWallets(), addr + "\r\n");
    EXPECT_TRUE(core->CheckWallet(addr));
    // CheckWallet finds the address in lower case too, while OpenWallet refuses the same text
    // further down.
    EXPECT_TRUE(core->CheckWallet(Lowered(addr)));
    EXPECT_FALSE(core->CheckWallet(AddressOf(0)));
    EXPECT_EQ(WalletID, NoWalletID);

    core->CloseWallet();
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());
    // The 7 is planted so that the 0 checked below must come from OpenWallet.
    WalletID = 7;
    ASSERT_TRUE(core->OpenWallet(addr, "pw"));
    EXPECT_EQ(core->CurrentWallet(), created);
    EXPECT_EQ(WalletID, 0u);

    WalletID = 7;
    // A wrong password leaves no wallet open, but WalletID still becomes 0.
    EXPECT_FALSE(core->OpenWallet(addr, "wrong"));
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());
    EXPECT_EQ(WalletID, 0u);

    // The wallet is reopened on each pass, so each refused name is seen to close an open one.
    for (const std::string& bad : {std::string("../") + addr, std::string(""), Lowered(addr)}) {
        ASSERT_TRUE(core->OpenWallet(addr, "pw"));
        EXPECT_FALSE(core->OpenWallet(bad, "pw")) << bad;
        EXPECT_TRUE(core->CurrentWallet().IsEmpty());
    }

    ASSERT_TRUE(core->OpenWallet(addr, "pw"));
    core->RemoveWallet(addr);
    EXPECT_EQ(core->GetWallets(), "");
    EXPECT_FALSE(core->CheckWallet(addr));
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());
    EXPECT_EQ(WalletID, NoWalletID);
    // Just the list file remains, so the open that follows fails even with the right password.
    EXPECT_EQ(FolderEntries(), std::set<std::string>{"Wallets"});
    EXPECT_FALSE(core->OpenWallet(addr, "pw"));
}

TEST_F(WalletCoreTest, RemovingAnotherWalletStillClosesTheOpenOne) {
    // GetWords() begins with a blank, which the word check would refuse as an empty first word,
    // hence TrimText.
    ASSERT_TRUE(core->RestoreWalletWithWords(TrimText(MadeWallet(0).GetWords()), "a"));
    ASSERT_TRUE(core->RestoreWalletWithWords(TrimText(MadeWallet(1).GetWords()), "b"));
    EXPECT_EQ(core->GetWallets(), AddressOf(0) + "\r\n" + AddressOf(1) + "\r\n");
    ASSERT_TRUE(core->OpenWallet(AddressOf(0), "a"));
    core->RemoveWallet(AddressOf(1));
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());
    EXPECT_EQ(WalletID, NoWalletID);
    EXPECT_EQ(core->GetWallets(), AddressOf(0) + "\r\n");
}

TEST_F(WalletCoreTest, WordsCheckAndRestore) {
    const std::string words = TrimText(MadeWallet(1).GetWords());
    // The result is the address the words lead to, or an empty text on refusal; nothing is stored
    // or opened.
    EXPECT_EQ(core->CheckWords(words), AddressOf(1));
    // Cutting at the last blank leaves 47 of the 48 words.
    EXPECT_EQ(core->CheckWords(words.substr(0, words.rfind(' '))), "");
    EXPECT_EQ(core->CheckWords(MadeWallet(1).GetWords()), "");
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());

    EXPECT_FALSE(core->RestoreWalletWithWords("abandon abandon", "pw"));
    EXPECT_EQ(core->GetWallets(), "");
    ASSERT_TRUE(core->RestoreWalletWithWords(words, "pw"));
    EXPECT_EQ(core->GetWallets(), AddressOf(1) + "\r\n");
    // Restoring stores, it does not open.
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());
    EXPECT_EQ(WalletID, NoWalletID);
    ASSERT_TRUE(core->OpenWallet(AddressOf(1), "pw"));
    EXPECT_EQ(core->CurrentWallet(), MadeWallet(1));
}

TEST_F(WalletCoreTest, RestoreFromCopiedFilesAndReadTheListAgain) {
    for (size_t i = 0; i < 2; ++i) {
        const fs::path copy = tmp.path / ("copy" + std::to_string(i));
        // The copy has the form of a stored wallet file: the record enciphered with its own
        // password, "pw0" for the first.
        const TBytes enc = EncryptData(MadeWallet(i).ToBytes(), "pw" + std::to_string(i));
        WriteBytes(copy, enc);
        EXPECT_FALSE(core->RestoreWalletWithCC(copy.string(), "other"));
        ASSERT_TRUE(core->RestoreWalletWithCC(copy.string(), "pw" + std::to_string(i)));
    }
    const std::string both = AddressOf(0) + "\r\n" + AddressOf(1) + "\r\n";
    EXPECT_EQ(core->GetWallets(), both);
    EXPECT_TRUE(core->CurrentWallet().IsEmpty());

    // The new core is built before the old one is destroyed, so the list must already have been
    // written by the restores and not by a destructor.
    core = std::make_unique<TWalletCore>();
    EXPECT_EQ(core->GetWallets(), both);
    EXPECT_TRUE(core->OpenWallet(AddressOf(1), "pw1"));
}
