/*
 * Puts the version constants into their byte and text forms and builds the banner, the prompt and
 * the manifest from them. CreateManifest hashes the program file with HashFile, lets ManifestText
 * lay out the lines and saves the result beside that file. A failed read still produces a
 * manifest, so callers have to look at the result.
 */
#include "AppCore/Meta.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "AppCore/CryptoCore/Sha256.h"
#include "platform/AtomicFile.h"
#include "platform/SysCall.h"

TBytes GetVersionBytes() {
    ByteWriter w(7);
    // The width of each field follows from the type of its constant: three single bytes and a
    // four-byte build make the 7 reserved above. Version 2.0.1 build 1 becomes 02 00 01 01 00 00
    // 00. Changing a constant's type changes this layout.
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
    // The top rule is 38 + 5 + 37 = 80 characters, as wide as the closing one. No line break
    // follows the last rule.
    return std::string(38, '=') + "TEVRO" + std::string(37, '=') + "\r\n" + sentence + GetVersion() + "\r\n" +
           std::string(80, '=');
}

std::string GetCommandPrompt(TLanguages ALang) {
    return ALang == TLanguages::English ? "Please enter the command: " : "Пожалуйста, введите команду: ";
}

std::string ManifestText(uint64_t fileSize, const std::string& sha256Hex, const platform::DateTime& created) {
    const std::string lines[] = {
        "Package: TEVROConsole",
        "Version: " + GetVersion(),
        "Section: TEVRO ",
        "Priority: optional",
        "Depends: TEVROConsole",
        "Architecture: amd64",
        "Essential: no",
        "Installed-Size: " + UInt64Text(fileSize),
        "Maintainer: TEVRO",
        "Description: ",
        "Hash sha256: " + sha256Hex,
        "FullVersion: " + GetFullVersion(),
        "DateCreate: " + platform::FormatDateTime(created, "yyyymmdd hh:nn:ss.zzz"),
    };
    std::string t;
    for (const std::string& line : lines) t += line + "\r\n";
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
        const ssize_t n = platform::RetryInterrupted([&] { return ::read(fd, buf.data(), buf.size()); });
        if (n < 0) {
            ::close(fd);
            return false;
        }
        // A read of zero bytes is the end of the file; a short read just goes round again.
        if (n == 0) break;
        sha.Update(TByteView(buf.data(), static_cast<size_t>(n)));
        total += static_cast<uint64_t>(n);
    }
    ::close(fd);
    // The results are set only after the whole file was read, so a failed read leaves the caller's
    // values alone.
    hex = BytesToHex(sha.Final());
    size = total;
    return true;
}

}  // namespace

bool CreateManifest(const std::string& AFileName) {
    uint64_t size = 0;
    std::string hex;
    bool readOk = false;
    // Hashing can throw, for instance when the buffer cannot be allocated; that counts as an
    // unreadable file.
    try {
        readOk = HashFile(AFileName, size, hex);
    } catch (...) {
    }
    if (!readOk) {
        size = 0;
        hex.clear();
    }
    // A bare file name has an empty parent path, which puts the manifest in the current folder.
    const std::filesystem::path target = std::filesystem::path(AFileName).parent_path() / "manifest";
    const bool saved = platform::WriteFileAtomic(target.string(), ManifestText(size, hex, platform::NowLocal()), 0644);
    return readOk && saved;
}
