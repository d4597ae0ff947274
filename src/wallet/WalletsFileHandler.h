// The wallet folder of the running network: the text file "Wallets" with one
// address per line (CR LF) in the order the wallets were stored, and one file
// per wallet, named by its address, holding the 520 wallet bytes enciphered
// under the user's password.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "wallet/WalletList.h"
#include "wallet/WalletTypes.h"

class TWalletsFileHandler {
public:
    // Takes the wallet folder from the global Paths and fills AWallets from
    // "Wallets" (creating it empty when missing). AWallets must outlive this.
    explicit TWalletsFileHandler(TWalletList& AWallets);
    TWalletsFileHandler(const TWalletsFileHandler&) = delete;
    TWalletsFileHandler& operator=(const TWalletsFileHandler&) = delete;

    // Adds or replaces a wallet: its file is written first (a temporary file,
    // flushed and renamed, mode 0600), then its address goes to the end of the
    // list. False, and nothing written, when its key pair does not sign a
    // probe digest; false, and nothing listed, when either write fails.
    bool TrySaveNewWallet(const TWallet& AWallet, std::string_view APassword);
    // The wallet stored under the address AWallet; the all-zero wallet when
    // the name is no address, there is no such file or the password is wrong.
    TWallet TryOpenWallet(std::string_view AWallet, std::string_view Password);
    // Stores the wallet held in a wallet file from anywhere under the
    // password; false, and nothing stored, when the deciphered bytes are not a
    // key pair that signs (a foreign or damaged file, or another password).
    bool TryRecover(const std::string& APathFile, std::string_view APassword);
    // The list loses the address, then its file is deleted.
    void RemoveWallet(std::string_view AWalletHash);

    // The folder and the list file, for the record.
    const std::string& Folder() const { return FFolder; }
    const std::string& ListPath() const { return Path; }

private:
    // Rewrites "Wallets" and the shared list as Items; needs FCSFileListWallets.
    bool WriteList(const TStrings& Items, std::string& error);
    TWallet OpenWalletFromFile(std::string_view AWalletName, std::string_view APassword);

    // Serialises every change of "Wallets" and of the shared list.
    std::mutex FCSFileListWallets;
    TWalletList& StringList;
    std::string FFolder;
    std::string Path;
};

// True when the name is Base58 text of exactly 32 bytes: the only names that
// become file names in the wallet folder.
bool IsWalletAddressText(std::string_view Name);
