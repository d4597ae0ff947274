// A fresh work folder on TESTNET with the node's own data folders under it
// (.test-blockchain, .test-fastindex, ...), for tests of the chain core.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "AppCore/Paths.h"
#include "AppCore/Types.h"
#include "chain/TestFolder.h"

struct CoreFixture : ::testing::Test {
    TestFolder dir;
    std::string savedWorkPath = WorkPath;
    std::shared_ptr<IBasePaths> savedPaths = Paths;
    TNET savedNet = CurrentNet;

    CoreFixture() {
        WorkPath = dir.Path();
        CurrentNet = TNET::TESTNET;
        Paths = PathsForNet(TNET::TESTNET);
    }
    ~CoreFixture() override {
        WorkPath = savedWorkPath;
        Paths = savedPaths;
        CurrentNet = savedNet;
    }
    std::string ChainFile(const std::string& name) const { return Paths->GetPathBlockChain() + "/" + name; }
    std::string FastFile(const std::string& name) const { return Paths->GetPathFastIndex() + "/" + name; }

    // Every file under the work folder with its bytes.
    std::map<std::string, TBytes> Snapshot() const {
        std::map<std::string, TBytes> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (e.is_regular_file()) files[e.path().string()] = ReadFileBytes(e.path().string());
        return files;
    }
};
