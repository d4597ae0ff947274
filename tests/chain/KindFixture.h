// Chains of the real kinds in a fresh folder: chain files in <dir>/chain,
// fast indexes in <dir>/fast, on TESTNET, with one wallet for signing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AppCore/Paths.h"
#include "AppCore/Types.h"
#include "TestFolder.h"
#include "wallet/WalletTypes.h"

class TKindPaths : public IBasePaths {
public:
    explicit TKindPaths(std::string dir) : dir_(std::move(dir)) {}
    std::string GetPathBlockChain() const override { return dir_ + "/chain"; }
    std::string GetPathLog() const override { return dir_ + "/log"; }
    std::string GetPathCryptoContainer() const override { return dir_ + "/wallets"; }
    std::string GetPathFastIndex() const override { return dir_ + "/fast"; }

private:
    std::string dir_;
};

// One wallet for the whole program: key generation is the slow part.
inline const TWallet& TestWallet() {
    static const TWallet w = TWallet::Create();
    return w;
}

struct KindFixture : ::testing::Test {
    TestFolder dir;
    std::shared_ptr<IBasePaths> savedPaths = Paths;
    TNET savedNet = CurrentNet;
    KindFixture() {
        std::filesystem::create_directories(dir.Path() + "/chain");
        std::filesystem::create_directories(dir.Path() + "/fast");
        Paths = std::make_shared<TKindPaths>(dir.Path());
        CurrentNet = TNET::TESTNET;
    }
    ~KindFixture() override {
        Paths = savedPaths;
        CurrentNet = savedNet;
    }
    std::string ChainFile(const std::string& name) const { return dir.Path() + "/chain/" + name; }
    std::string FastFile(const std::string& name) const { return dir.Path() + "/fast/" + name; }

    // Copies the fast-index files of `name` (data, index, state) aside, or back.
    void SaveFast(const std::string& name, const std::string& tag) { CopyFast(name, "", tag); }
    void RestoreFast(const std::string& name, const std::string& tag) { CopyFast(name, tag, ""); }

private:
    void CopyFast(const std::string& name, const std::string& fromTag, const std::string& toTag) {
        namespace fs = std::filesystem;
        for (const char* suffix : {"", "Index", "State"}) {
            const std::string from = FastFile(name) + suffix + fromTag, to = FastFile(name) + suffix + toTag;
            std::error_code ec;
            fs::remove(to, ec);
            if (fs::exists(from)) fs::copy_file(from, to);
        }
    }
};

// The genesis image on TESTNET: byte 8 the kind, bytes 10-41 all 01, the rest 0.
inline void ExpectTestnetGenesis(const TBytes& image, size_t size, uint8_t kind) {
    ASSERT_EQ(image.size(), size);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t want = i == 8 ? kind : (i >= 10 && i < 42) ? 1 : 0;
        ASSERT_EQ(image[i], want) << "byte " << i;
    }
}
