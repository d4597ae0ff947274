// The node's one wallet service: lists the stored wallets, creates, opens,
// restores (from a copied wallet file or from seed words), removes and closes
// them, and holds the open wallet.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "wallet/WalletList.h"
#include "wallet/WalletTypes.h"
#include "wallet/WalletsFileHandler.h"

// The account number of the open wallet: all ones when none is open, 0 from
// the start of an open until the command handler sets the account number.
extern std::atomic<uint64_t> WalletID;
inline constexpr uint64_t NoWalletID = ~uint64_t{0};

class TWalletCore {
public:
    // Reads the wallet list of the running network; no wallet is open.
    TWalletCore();
    TWalletCore(const TWalletCore&) = delete;
    TWalletCore& operator=(const TWalletCore&) = delete;

    // True when the list holds the name (ignoring letter case).
    bool CheckWallet(std::string_view AWalletName) const;
    // Every listed address followed by CR LF, in list order.
    std::string GetWallets() const;
    // A new key pair, stored under the password and made the open wallet.
    bool TryCreateNewWallet(std::string_view APassword);
    // A new key pair stored under the password as read back from its file;
    // the open wallet and WalletID are untouched. All zero on any failure.
    TWallet CreateWallet(std::string_view APassword);
    // The wallet stored under the address, read under the password; the open
    // wallet and WalletID are untouched. All zero when the name is no stored
    // wallet's address or the password is wrong.
    TWallet ReadWallet(std::string_view AWalletName, std::string_view APassword);
    // Opens the wallet of that address; true when it was read under the
    // password. Any failure leaves no wallet open. WalletID is 0 afterwards.
    bool OpenWallet(std::string_view AWalletName, std::string_view APassword);
    void CloseWallet();
    // The address of the key the words give; "" when they are rejected.
    std::string CheckWords(std::string_view AWords) const;
    // Stores a wallet from a copied wallet file under the password.
    bool RestoreWalletWithCC(const std::string& APath, std::string_view APassword);
    // Stores the wallet of 47 seed words under the password.
    bool RestoreWalletWithWords(std::string_view AWords, std::string_view APassword);
    // Removes the wallet from the list and its file, and closes the open one.
    void RemoveWallet(std::string_view AWalletHash);

    // A copy of the open wallet, all zero when none is open.
    TWallet CurrentWallet() const;

private:
    void SetCurrentWallet(const TWallet& AWallet);

    std::mutex FCSOpenWallet;
    std::mutex FCSCreateWallet;
    std::mutex FCSRestoreWallet;
    TWalletList Wallets;
    std::unique_ptr<TWalletsFileHandler> WalletsFile;
    // Guards FCurrentWallet only; held to copy it, never while calling out.
    mutable std::mutex FCSCurrent;
    TWallet FCurrentWallet;
};
