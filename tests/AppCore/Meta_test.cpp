/*
 * Checks the version in its several forms, the welcome banner and the manifest written beside the
 * program. ManifestText is tested with fixed inputs for its exact layout; CreateManifest is then
 * run on a real file to show that size and hash come from its content. A release that changes the
 * version must update the literals here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Meta.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

TEST(Meta, VersionForms) {
    EXPECT_EQ(GetVersionBytes(), (TBytes{2, 0, 1, 1, 0, 0, 0}));
    EXPECT_EQ(GetVersion(), "2.0.1");
    EXPECT_EQ(GetFullVersion(), "2.0.1.1");
    EXPECT_EQ(GetCommandPrompt(TLanguages::English), "Please enter the command: ");
}

TEST(Meta, Banner) {
    // The top line is 38 + 5 + 37 = 80 characters, as wide as the closing one.
    EXPECT_EQ(GetWelcomeText(TLanguages::English),
              std::string(38, '=') + "TEVRO" + std::string(37, '=') +
                  "\r\nWelcome to the TEVRO blockchain. Current system version:2.0.1\r\n" + std::string(80, '='));
    EXPECT_NE(GetWelcomeText(TLanguages::Russian).find("TEVRO. Актуальная версия системы:2.0.1\r\n"),
              std::string::npos);
}

TEST(Meta, ManifestLines) {
    const platform::DateTime t{2026, 1, 2, 3, 4, 5, 6};
    // The blanks that end the Section and Description lines belong to the expected text.
    EXPECT_EQ(ManifestText(1234, std::string(64, 'a'), t),
              "Package: TEVROConsole\r\n"
              "Version: 2.0.1\r\n"
              "Section: TEVRO \r\n"
              "Priority: optional\r\n"
              "Depends: TEVROConsole\r\n"
              "Architecture: amd64\r\n"
              "Essential: no\r\n"
              "Installed-Size: 1234\r\n"
              "Maintainer: TEVRO\r\n"
              "Description: \r\n"
              "Hash sha256: " +
                  std::string(64, 'a') +
                  "\r\n"
                  "FullVersion: 2.0.1.1\r\n"
                  "DateCreate: 20260102 03:04:05.006\r\n");
}

TEST(Meta, CreateManifestBesideTheFile) {
    const TempFolder tmp;
    const fs::path& dir = tmp.path;
    const std::string content(100000, 'x');
    std::ofstream(dir / "prog", std::ios::binary) << content;
    std::ofstream(dir / "manifest") << "old";
    ASSERT_TRUE(CreateManifest((dir / "prog").string()));
    const std::string text = ReadFileText(dir / "manifest");
    const TDigest d = Sha256Digest(std::string_view(content));
    std::string hex;
    // The high half of the byte comes first, in lower case: 0xAF gives "af".
    for (uint8_t b : d) {
        static const char* digits = "0123456789abcdef";
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    EXPECT_NE(text.find("\r\nInstalled-Size: 100000\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nHash sha256: " + hex + "\r\n"), std::string::npos) << text;
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"manifest", "prog"}));  // no temporary file left

    // An unreadable program file still gives a manifest, and the failure is told.
    EXPECT_FALSE(CreateManifest((dir / "missing").string()));
    // The good manifest of the first call has been replaced. Size 0 and an empty hash mark a
    // program that couldn't be read.
    EXPECT_NE(ReadFileText(dir / "manifest").find("\r\nInstalled-Size: 0\r\n"), std::string::npos);
    EXPECT_NE(ReadFileText(dir / "manifest").find("\r\nHash sha256: \r\n"), std::string::npos);
}

}  // namespace
