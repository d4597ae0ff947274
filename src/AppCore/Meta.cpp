#include "AppCore/Meta.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "AppCore/CryptoCore/Sha256.h"
#include "platform/AtomicFile.h"

TBytes GetVersionBytes() {
    ByteWriter w(7);
    w(VersionMajor, VersionMinor, VersionRelease, VersionBuild);
    return w.Take();
}

std::string GetVersion() {
    return std::to_string(VersionMajor) + "." + std::to_string(VersionMinor) + "." + std::to_string(VersionRelease);
}

std::string GetFullVersion() { return GetVersion() + "." + std::to_string(VersionBuild); }

std::string GetWelcomeText(TLanguages ALang) {
    const std::string sentence = ALang == TLanguages::English
                                     ? "Welcome to the TEVRO blockchain. Current system version:"
                                     : "Добро пожаловать в блкочейн TEVRO. Актуальная версия системы:";
    return std::string(38, '=') + "TEVRO" + std::string(37, '=') + "\r\n" + sentence + GetVersion() + "\r\n" +
           std::string(80, '=');
}

std::string GetCommandPrompt(TLanguages ALang) {
    return ALang == TLanguages::English ? "Please enter the command: " : "Пожалуйста, введите команду: ";
}

std::string ManifestText(uint64_t fileSize, const std::string& sha256Hex, const platform::DateTime& created) {
    const char* eol = "\r\n";
    std::string t;
    t += std::string("Package: TEVROConsole") + eol;
    t += "Version: " + GetVersion() + eol;
    t += std::string("Section: TEVRO ") + eol;
    t += std::string("Priority: optional") + eol;
    t += std::string("Depends: TEVROConsole") + eol;
    t += std::string("Architecture: amd64") + eol;
    t += std::string("Essential: no") + eol;
    t += "Installed-Size: " + UInt64Text(fileSize) + eol;
    t += std::string("Maintainer: TEVRO") + eol;
    t += std::string("Description: ") + eol;
    t += "Hash sha256: " + sha256Hex + eol;
    t += "FullVersion: " + GetFullVersion() + eol;
    t += "DateCreate: " + platform::FormatDateTime(created, "yyyymmdd hh:nn:ss.zzz") + eol;
    return t;
}

namespace {

// Size and lower-case SHA-256 of a whole file, read in one pass.
bool HashFile(const std::string& path, uint64_t& size, std::string& hex) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    Sha256Stream sha;
    uint64_t total = 0;
    std::vector<uint8_t> buf(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        sha.Update(TByteView(buf.data(), static_cast<size_t>(n)));
        total += static_cast<uint64_t>(n);
    }
    ::close(fd);
    static const char* digits = "0123456789abcdef";
    hex.clear();
    for (uint8_t b : sha.Final()) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    size = total;
    return true;
}

}  // namespace

bool CreateManifest(const std::string& AFileName) {
    uint64_t size = 0;
    std::string hex;
    bool readOk = false;
    try {
        readOk = HashFile(AFileName, size, hex);
    } catch (...) {
        readOk = false;
    }
    if (!readOk) {
        size = 0;
        hex.clear();
    }
    const std::filesystem::path target = std::filesystem::path(AFileName).parent_path() / "manifest";
    const bool saved = platform::WriteFileAtomic(target.string(), ManifestText(size, hex, platform::NowLocal()), 0644);
    return readOk && saved;
}
