// A fresh folder for one test, removed afterwards, and a logger pointed into
// it whose lines the test can read.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppCore/Logs.h"
#include "AppCore/Types.h"

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = std::filesystem::temp_directory_path() /
               ("tevro_" + std::to_string(::getpid()) + "_" + (info ? std::string(info->test_suite_name()) + "_" + info->name() : "x"));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// Points a shared logger at a file in its own folder while it lives.
class LogCapture {
public:
    LogCapture(TLogs& log, const std::filesystem::path& folder) : log_(log), folder_(folder / "logs") {
        EXPECT_TRUE(log_.Create("Captured", folder_.string()));
    }
    ~LogCapture() { log_.Close(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const {
        std::ifstream in(folder_ / "Captured.log", std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    TStrings Lines() const {
        TStrings lines;
        std::istringstream in(Text());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    TLogs& log_;
    std::filesystem::path folder_;
};
