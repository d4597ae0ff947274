/*
 * Exercises a store that keeps one enciphered file per wallet, named by its address, beside a list
 * file called Wallets. A test makes the list object first and then the handler on it; the
 * handler's constructor reads or creates the list file and removes leftovers. Saving, recovering
 * and removing then change the list object and the folder together. The tests compare list items,
 * list text and folder entries, and count log lines to tell a silent refusal from a reported one.
 */
#include "wallet/WalletsFileHandler.h"

#include <gtest/gtest.h>

#include "AppCore/CryptoCore/Base58.h"
#include "AppCore/CryptoCore/FileCipher.h"
#include "WalletSupport.h"

namespace fs = std::filesystem;

namespace {

std::string AddressOf(size_t i) { return MadeWallet(i).GetAddress().ToString(); }

}  // namespace

using WalletsFileHandlerTest = WalletFolderTest;

TEST_F(WalletsFileHandlerTest, FirstStartMakesAnEmptyList) {
    TWalletList list;
    TWalletsFileHandler files(list);
    EXPECT_EQ(FolderEntries(), std::set<std::string>{"Wallets"});
    EXPECT_EQ(ListFileText(), "");
    // Even the freshly made, empty list is readable and writable by its owner alone.
    EXPECT_EQ(ModeOf(folder / "Wallets"), 0600u);
    EXPECT_TRUE(list.Items().empty());
    EXPECT_EQ(LogLines(), 0u);
}

TEST_F(WalletsFileHandlerTest, ReadsEveryLineOfAnExistingList) {
    struct Case {
        std::string text;
        TStrings lines;
    };
    // Both kinds of line end are accepted, and repeated or empty inner lines are kept. A last line
    // needs no end, and the lone carriage return after c is dropped.
    const Case cases[] = {
        {"a\r\nb\r\nb\r\n", {"a", "b", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\r\n\r\nc\r", {"a", "", "c"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes(folder / "Wallets", TByteView(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()));
        // List and handler are new for each row because the file is read when the handler is
        // built.
        TWalletList list;
        TWalletsFileHandler files(list);
        EXPECT_EQ(list.Items(), c.lines);
    }
}

TEST_F(WalletsFileHandlerTest, SaveAndOpen) {
    TWalletList list;
    TWalletsFileHandler files(list);
    const std::string addr = AddressOf(0);
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(0), "secret"));
    EXPECT_EQ(list.Items(), TStrings{addr});
    EXPECT_EQ(ListFileText(), addr + "\r\n");
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"Wallets", addr}));
    EXPECT_EQ(ModeOf(folder / addr), 0600u);
    // The file is the enciphered record, nothing more.
    const std::string stored = ReadFileText(folder / addr);
    // The plain record has 520 bytes as well, so enciphering keeps the length.
    ASSERT_EQ(stored.size(), 520u);
    EXPECT_EQ(DecryptData(TByteView(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()), "secret"),
              MadeWallet(0).ToBytes());

    EXPECT_EQ(files.TryOpenWallet(addr, "secret"), MadeWallet(0));
    // A wrong password is no failure to log: just no wallet.
    EXPECT_TRUE(files.TryOpenWallet(addr, "Secret").IsEmpty());
    // An empty password is treated like another wrong one.
    EXPECT_TRUE(files.TryOpenWallet(addr, "").IsEmpty());
    EXPECT_EQ(LogLines(), 0u);
    // Another wallet's address names no file here: one line.
    EXPECT_TRUE(files.TryOpenWallet(AddressOf(1), "secret").IsEmpty());
    EXPECT_EQ(LogLines(), 1u);
}

TEST_F(WalletsFileHandlerTest, SavingAgainLeavesOneLineAndOneFileAtTheEnd) {
    TWalletList list;
    TWalletsFileHandler files(list);
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(0), "a"));
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(1), "b"));
    // Wallet 0 comes again under a new password: its old line goes, a new one is added at the end,
    // and its file is replaced, so password "a" no longer opens it.
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(0), "c"));
    EXPECT_EQ(list.Items(), (TStrings{AddressOf(1), AddressOf(0)}));
    EXPECT_EQ(ListFileText(), AddressOf(1) + "\r\n" + AddressOf(0) + "\r\n");
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"Wallets", AddressOf(0), AddressOf(1)}));
    EXPECT_TRUE(files.TryOpenWallet(AddressOf(0), "a").IsEmpty());
    EXPECT_EQ(files.TryOpenWallet(AddressOf(0), "c"), MadeWallet(0));
}

// Only Base58 text of 32 bytes becomes a file name: nothing outside the wallet
// folder is read or deleted through a name.
TEST_F(WalletsFileHandlerTest, NamesThatAreNoAddressesAreRefused) {
    const std::string addr = AddressOf(0);
    // Genuine wallet files are planted outside the folder under the password used below, so a name
    // that slipped through would open one and fail the test.
    const TBytes stored = EncryptData(MadeWallet(0).ToBytes(), "pw");
    WriteBytes(tmp.path / "outside" / addr, stored);
    WriteBytes(tmp.path / addr, stored);
    TWalletList list;
    TWalletsFileHandler files(list);
    // After the paths and stray blanks come texts that decode to 31 and 33 bytes. A leading "1"
    // stands for a zero byte in Base58, so "1" before the address makes 33 bytes too. The
    // characters of "0OIl" are the ones the Base58 alphabet leaves out.
    const std::string refused[] = {
        "../outside/" + addr,
        "../" + addr,
        (tmp.path / addr).string(),
        addr + " ",
        " " + addr,
        addr + "/",
        BytesEncodeBase58(TBytes(31, 0x55)),
        BytesEncodeBase58(TBytes(33, 0x55)),
        "1" + addr,
        "0OIl",
        std::string(5000, 'z'),
    };
    for (const std::string& name : refused) {
        // Cut to 80 characters so that the name of 5000 letters does not flood a failure message.
        SCOPED_TRACE(name.substr(0, 80));
        // Counted anew on each pass, so whatever RemoveWallet logged in the pass before does not
        // matter.
        const size_t before = LogLines();
        EXPECT_TRUE(files.TryOpenWallet(name, "pw").IsEmpty());
        EXPECT_EQ(LogLines(), before + 1);
        files.RemoveWallet(name);
    }
    EXPECT_TRUE(fs::exists(tmp.path / "outside" / addr));
    EXPECT_TRUE(fs::exists(tmp.path / addr));
    // Empty names stay silent.
    const size_t before = LogLines();
    // A name made only of blanks or a tab counts as empty.
    for (const char* name : {"", "  ", "\t"}) {
        EXPECT_TRUE(files.TryOpenWallet(name, "pw").IsEmpty());
        files.RemoveWallet(name);
    }
    EXPECT_EQ(LogLines(), before);
}

TEST_F(WalletsFileHandlerTest, RemoveDeletesFileAndLineAndKeepsTheOrder) {
    TWalletList list;
    TWalletsFileHandler files(list);
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(0), "pw"));
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(1), "pw"));
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(0), "pw"));  // order: 1, 0
    files.RemoveWallet(AddressOf(1));
    EXPECT_EQ(list.Items(), TStrings{AddressOf(0)});
    EXPECT_EQ(ListFileText(), AddressOf(0) + "\r\n");
    EXPECT_EQ(FolderEntries(), (std::set<std::string>{"Wallets", AddressOf(0)}));
    // Opening the remaining wallet shows that the right file was deleted.
    EXPECT_EQ(files.TryOpenWallet(AddressOf(0), "pw"), MadeWallet(0));
    EXPECT_EQ(LogLines(), 0u);
}

TEST_F(WalletsFileHandlerTest, RecoverStoresOnlyWhatDeciphersToAKeyPair) {
    // Recovery takes a path of any name, here with a blank in it, while opening takes an address.
    // The name of the stored file comes from the recovered key pair.
    const fs::path copy = tmp.path / "elsewhere" / "my wallet";
    WriteBytes(copy, EncryptData(MadeWallet(1).ToBytes(), "right"));
    // As long as a real record, so its length cannot be the reason for the refusal. The bytes run
    // 3, 10, 17 and wrap at 256: index 37 gives 262 - 256 = 6.
    TBytes noise(520);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 7 + 3);
    WriteBytes(tmp.path / "noise", noise);
    WriteBytes(tmp.path / "short", TBytes(100, 1));
    // This one deciphers correctly but holds only zeros, so it must be refused for having no key
    // pair.
    WriteBytes(tmp.path / "zero", EncryptData(TWallet{}.ToBytes(), "right"));

    TWalletList list;
    TWalletsFileHandler files(list);
    // One wallet is stored beforehand, so each refusal can be seen to leave the list and folder as
    // they were.
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(0), "pw"));
    struct Case {
        fs::path path;
        const char* password;
    };
    // The last two are a path that does not exist and a folder; both must give false, not an
    // exception.
    for (const Case& c : {Case{copy, "wrong"}, Case{copy, ""}, Case{tmp.path / "noise", "right"},
                          Case{tmp.path / "short", "right"}, Case{tmp.path / "zero", "right"},
                          Case{tmp.path / "missing", "right"}, Case{tmp.path, "right"}}) {
        SCOPED_TRACE(c.path.string() + " " + c.password);
        EXPECT_FALSE(files.TryRecover(c.path.string(), c.password));
        EXPECT_EQ(list.Items(), TStrings{AddressOf(0)});
        EXPECT_EQ(FolderEntries(), (std::set<std::string>{"Wallets", AddressOf(0)}));
    }
    // The stored wallet keeps the password of the copy, and its line goes to the end of the list.
    ASSERT_TRUE(files.TryRecover(copy.string(), "right"));
    EXPECT_EQ(list.Items(), (TStrings{AddressOf(0), AddressOf(1)}));
    EXPECT_EQ(files.TryOpenWallet(AddressOf(1), "right"), MadeWallet(1));
}

TEST_F(WalletsFileHandlerTest, AFailedWriteListsNothing) {
    TWalletList list;
    TWalletsFileHandler files(list);
    EXPECT_FALSE(files.TrySaveNewWallet(TWallet{}, "pw"));  // no key pair
    // With the folder gone the write has no place to go. The save must log one line, list nothing
    // and not make the folder again.
    fs::remove_all(folder);
    // Counted only here, so lines from the refusal above do not matter.
    const size_t before = LogLines();
    EXPECT_FALSE(files.TrySaveNewWallet(MadeWallet(0), "pw"));
    EXPECT_EQ(LogLines(), before + 1);
    EXPECT_TRUE(list.Items().empty());
    EXPECT_FALSE(fs::exists(folder));
}

// A copy whose private key was damaged (one byte changed) is restored only
// when the key still signs, and never replaces the intact file of its address.
TEST_F(WalletsFileHandlerTest, ADamagedCopyNeverReplacesTheIntactWallet) {
    TWalletList list;
    TWalletsFileHandler files(list);
    ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(1), "right"));
    const fs::path stored = folder / AddressOf(1);
    // The raw file bytes are the reference: a refused recovery must leave the file unchanged to
    // the byte.
    const TBytes intact = ReadFileBytes(stored);
    int refused = 0;
    // Every seventh byte of the 424 private-key bytes, which begin at byte 96.
    for (size_t offset = 96; offset < TWallet::Size; offset += 7) {
        SCOPED_TRACE(offset);
        TBytes bytes = MadeWallet(1).ToBytes();
        // Flipping the lowest bit is sure to change the byte, and the record is built anew on each
        // pass, so exactly one byte differs.
        bytes[offset] ^= 0x01;
        const fs::path copy = tmp.path / "copy";
        WriteBytes(copy, EncryptData(bytes, "right"));
        // The public key is untouched, so the copy has the same address and aims at the same file.
        // Both outcomes are allowed: a changed key that still signs takes the file's place, and
        // the intact wallet is then saved again for the next pass.
        if (files.TryRecover(copy.string(), "right")) {
            TWallet restored;
            ASSERT_TRUE(restored.FromBytes(bytes));
            EXPECT_TRUE(restored.KeyPairSigns());
            EXPECT_EQ(files.TryOpenWallet(AddressOf(1), "right"), restored);
            ASSERT_TRUE(files.TrySaveNewWallet(MadeWallet(1), "right"));  // back to the intact key
        } else {
            ++refused;
            EXPECT_EQ(ReadFileBytes(stored), intact);
        }
        EXPECT_EQ(list.Items(), TStrings{AddressOf(1)});
    }
    // Without this check the test could pass with the refusing branch never reached.
    EXPECT_GT(refused, 0) << "no damaged key was refused";
    EXPECT_EQ(files.TryOpenWallet(AddressOf(1), "right"), MadeWallet(1));
}

// Files a kill left behind in the middle of a replacement are removed when
// the folder is opened; no other file is touched.
TEST_F(WalletsFileHandlerTest, LeftoverTemporaryFilesAreRemovedOnOpen) {
    const std::set<std::string> leftovers = {"Wallets.tmp.AbC123", AddressOf(0) + ".tmp.x9Y8z7"};
    // A leftover is a name, then ".tmp.", then exactly six letters or digits at the very end. The
    // first four each miss one part: five digits, more text behind, no name in front, a hyphen
    // among the six.
    const std::set<std::string> kept = {"notes.tmp.12345", "x.tmp.ABCDEF.bak", ".tmp.ABCDEF", "keep.tmp.AB-DEF",
                                        "plain", "Wallets"};
    for (const std::string& name : leftovers) WriteBytes(folder / name, TBytes(520, 7));
    for (const std::string& name : kept) WriteBytes(folder / name, TBytes(3, 1));
    fs::create_directories(folder / "sub.tmp.ABCDEF");  // a folder, not a file
    TWalletList list;
    TWalletsFileHandler files(list);
    std::set<std::string> want = kept;
    want.insert("sub.tmp.ABCDEF");
    EXPECT_EQ(FolderEntries(), want);
    // One log line for each removed file, two here; the kept files and the folder add none.
    EXPECT_EQ(LogLines(), leftovers.size());
}
