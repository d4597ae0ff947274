#include "wallet/WalletCore.h"

#include "AppCore/Finalization.h"

std::atomic<uint64_t> WalletID{NoWalletID};

TWalletCore::TWalletCore() {
    RegisterFinalization<"Wallet.Core">();
    WalletID = NoWalletID;
    WalletsFile = std::make_unique<TWalletsFileHandler>(Wallets);
}

bool TWalletCore::CheckWallet(std::string_view AWalletName) const { return Wallets.Contains(AWalletName); }

std::string TWalletCore::GetWallets() const { return Wallets.Text(); }

TWallet TWalletCore::CurrentWallet() const {
    std::lock_guard lock(FCSCurrent);
    return FCurrentWallet;
}

void TWalletCore::SetCurrentWallet(const TWallet& AWallet) {
    std::lock_guard lock(FCSCurrent);
    FCurrentWallet = AWallet;
}

bool TWalletCore::TryCreateNewWallet(std::string_view APassword) {
    const TWallet w = CreateWallet(APassword);
    // Set even when creation failed: the empty wallet then replaces the one that was open.
    SetCurrentWallet(w);
    return !w.IsEmpty();
}

TWallet TWalletCore::CreateWallet(std::string_view APassword) {
    std::lock_guard lock(FCSCreateWallet);
    try {
        const TWallet w = TWallet::Create();
        if (!WalletsFile->TrySaveNewWallet(w, APassword)) return {};
        // The wallet is the one read back from its new file; a file that does
        // not give back the key pair just saved is a failed creation.
        const TWallet stored = WalletsFile->TryOpenWallet(w.GetAddress().ToString(), APassword);
        // Both keys must equal the generated ones; comparing addresses would cover the public key
        // alone.
        return !stored.IsEmpty() && stored == w ? stored : TWallet{};
    } catch (const std::exception&) {
        return {};
    }
}

TWallet TWalletCore::ReadWallet(std::string_view AWalletName, std::string_view APassword) {
    try {
        const TWallet w = WalletsFile->TryOpenWallet(AWalletName, APassword);
        // The address is compared as a hash, decoded from the name, and not as text.
        return !w.IsEmpty() && w.GetAddress() == THash::FromString(AWalletName) ? w : TWallet{};
    } catch (const std::exception&) {
        return {};
    }
}

bool TWalletCore::OpenWallet(std::string_view AWalletName, std::string_view APassword) {
    std::lock_guard lock(FCSOpenWallet);
    // Set before the file is read, so the account number of the earlier wallet is not seen with
    // the new one. It stays 0 when the open fails; only CloseWallet and the constructor set
    // NoWalletID.
    WalletID = 0;
    try {
        const TWallet w = WalletsFile->TryOpenWallet(AWalletName, APassword);
        // A failed read gives an empty wallet, so this line also closes the wallet that was open
        // before.
        SetCurrentWallet(w);
        return !w.IsEmpty() && w.GetAddress() == THash::FromString(AWalletName);
    } catch (const std::exception&) {
        SetCurrentWallet(TWallet{});
        return false;
    }
}

void TWalletCore::CloseWallet() {
    SetCurrentWallet(TWallet{});
    WalletID = NoWalletID;
}

std::string TWalletCore::CheckWords(std::string_view AWords) const {
    try {
        // Works on a temporary wallet; neither the open wallet nor the stored files change.
        TWallet w;
        if (!w.SetWords(AWords)) return {};
        return w.GetAddress().ToString();
    } catch (const std::exception&) {
        return {};
    }
}

bool TWalletCore::RestoreWalletWithCC(const std::string& APath, std::string_view APassword) {
    std::lock_guard lock(FCSRestoreWallet);
    try {
        return WalletsFile->TryRecover(APath, APassword);
    } catch (const std::exception&) {
        return false;
    }
}

bool TWalletCore::RestoreWalletWithWords(std::string_view AWords, std::string_view APassword) {
    try {
        TWallet w;
        if (!w.SetWords(AWords)) return false;
        // Words are checked and the key is rebuilt before locking; the mutex covers only the save.
        std::lock_guard lock(FCSRestoreWallet);
        return WalletsFile->TrySaveNewWallet(w, APassword);
    } catch (const std::exception&) {
        return false;
    }
}

void TWalletCore::RemoveWallet(std::string_view AWalletHash) {
    try {
        WalletsFile->RemoveWallet(AWalletHash);
    } catch (const std::exception&) {
    }
    // Runs also when the removal threw, and closes the open wallet whichever address was removed.
    CloseWallet();
}
