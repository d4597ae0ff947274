// A fresh work folder per test on TESTNET, with the node's own data folders
// of the network under it (the chain folder created), and helpers for the
// chains' files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "AppCore/Paths.h"
#include "AppCore/Types.h"
#include "support/TempFolder.h"
#include "wallet/WalletTypes.h"

inline void WriteFileBytes(const std::string& path, const TBytes& bytes, bool append = false) {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void AppendFileBytes(const std::string& path, const TBytes& bytes) { WriteFileBytes(path, bytes, true); }
inline uint64_t FileSize(const std::string& path) { return std::filesystem::file_size(path); }

// One wallet for the whole program: key generation is the slow part.
inline const TWallet& TestWallet() {
    static const TWallet w = TWallet::Create();
    return w;
}

struct ChainFixture : ::testing::Test {
    TempFolder dir;
    std::string savedWorkPath = WorkPath;
    std::shared_ptr<IBasePaths> savedPaths = Paths.load();
    TNET savedNet = CurrentNet;

    ChainFixture() {
        WorkPath = dir.path.string();
        UseNet(TNET::TESTNET);
    }
    ~ChainFixture() override {
        WorkPath = savedWorkPath;
        Paths = savedPaths;
        CurrentNet = savedNet;
    }

    // Runs the node on `net`, its data folders under the work folder.
    void UseNet(TNET net) {
        CurrentNet = net;
        Paths = PathsForNet(net);
        std::filesystem::create_directories(Paths.load()->GetPathBlockChain());
    }
    std::string ChainFile(const std::string& name) const { return Paths.load()->GetPathBlockChain() + "/" + name; }
    std::string FastFile(const std::string& name) const { return Paths.load()->GetPathFastIndex() + "/" + name; }

    // Every file under the work folder with its bytes.
    std::map<std::string, TBytes> Snapshot() const {
        std::map<std::string, TBytes> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
            if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path());
        return files;
    }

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
