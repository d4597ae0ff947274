// A fresh folder for one test, removed afterwards, a logger pointed into it
// whose lines the test can read, and readers of a whole file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/Logs.h"
#include "AppCore/Types.h"

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline TBytes ReadFileBytes(const std::filesystem::path& file) {
    const std::string text = ReadFileText(file);
    return TBytes(text.begin(), text.end());
}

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

    // The path of `name` in the folder.
    std::string File(const std::string& name) const { return (path / name).string(); }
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

    std::string Text() const { return ReadFileText(folder_ / "Captured.log"); }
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
