// What the wallet tests share: key pairs made once per test program (key
// generation is the costly part), and a wallet folder of the running network
// in a temporary work folder, with the wallet log captured.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "AppCore/Logs.h"
#include "AppCore/Paths.h"
#include "support/TempFolder.h"
#include "wallet/WalletTypes.h"

// Writes the bytes as the whole file, making its folder.
inline void WriteBytes(const std::filesystem::path& p, TByteView b) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline const TWallet& MadeWallet(size_t i) {
    static const TWallet wallets[2] = {TWallet::Create(), TWallet::Create()};
    return wallets[i];
}

class WalletFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        WorkPath = tmp.path.string();
        Paths = PathsForNet(TNET::MAINNET);
        folder = tmp.path / ".main-cryptocontainer";
        std::filesystem::create_directories(folder);
        log = std::make_unique<LogCapture>(WalletCoreLog, tmp.path);
    }
    void TearDown() override {
        log.reset();
        Paths.store(nullptr);
        WorkPath = "||";
    }

    // The names in the wallet folder.
    std::set<std::string> FolderEntries() const {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    std::string ListFileText() const { return ReadFileText(folder / "Wallets"); }
    static mode_t ModeOf(const std::filesystem::path& p) {
        struct stat st {};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
    }
    size_t LogLines() const { return log->Lines().size(); }

    TempFolder tmp;
    std::filesystem::path folder;
    std::unique_ptr<LogCapture> log;
};
