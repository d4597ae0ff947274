#include "AppCore/Logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/SysCall.h"

TLogs AppCoreLog;
TLogs MyClientsLog;
TLogs ConnectedClientsLog;
TLogs BlockChainLogs;
TLogs HTTPLog;
TLogs WebServerLog;
TLogs ConsensusLog;
TLogs WalletCoreLog;
TLogs CryptoCoreLog;
TLogs UILog;
TLogs NetCoreLog;
TLogs AccountChainLog;
TLogs BlockChainFileHandlerLog;
TLogs MainChainLog;
TLogs BadClientsLog;

const char* TLogStateName(TLogStates s) {
    switch (s) {
        case TLogStates::lsStart: return "lsStart";
        case TLogStates::lsEnd: return "lsEnd";
        case TLogStates::lsError: return "lsError";
        case TLogStates::lsAllert: return "lsAllert";
        case TLogStates::lsNormal: return "lsNormal";
    }
    return "";
}

std::string FormatLogLine(const platform::DateTime& utc, std::string_view NameProc, TLogStates State,
                          std::string_view Msg) {
    std::string line;
    line.reserve(40 + NameProc.size() + Msg.size());
    line += '[';
    line += platform::FormatDateTime(utc, "yyyy.mm.dd hh:nn:ss.zzz");
    line += "][";
    line += NameProc;
    line += "][";
    line += TLogStateName(State);
    line += "][";
    line += Msg;
    line += ']';
    return line;
}

std::string EscapeForLog(std::string_view raw) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

TLogs::TLogs(std::string_view AName, std::string_view APath) {
    if (!Create(AName, APath)) throw std::runtime_error("Cannot create log " + std::string(AName) + " in " + std::string(APath));
}

TLogs::~TLogs() { Close(); }

bool TLogs::Create(std::string_view AName, std::string_view APath) {
    std::lock_guard lock(cs);
    CloseFile();
    Name = std::string(AName);
    FPath = std::string(APath);
    // Without a folder (no data folder could be found) the logger writes nothing,
    // never a file relative to the current folder.
    if (FPath.empty()) {
        FPathName.clear();
        active_ = false;
        return false;
    }
    FPathName = (std::filesystem::path(FPath) / (Name + ".log")).string();
    active_ = FPathName.find_first_not_of(' ') != std::string::npos;
    return OpenFile();
}

void TLogs::Close() {
    std::lock_guard lock(cs);
    CloseFile();
    FPathName.clear();
    active_ = false;
}

void TLogs::CloseFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool TLogs::OpenFile() {
    std::error_code ec;
    std::filesystem::create_directories(FPath, ec);
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC;
    const int fd = platform::RetryInterrupted([&] { return ::open(FPathName.c_str(), flags, 0644); });
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return true;
}

std::string TLogs::LogsPath() const {
    std::lock_guard lock(cs);
    return FPathName;
}

std::string TLogs::GetName() const {
    std::lock_guard lock(cs);
    return Name;
}

void TLogs::DoError(std::string_view NameProc, std::string_view Msg) {
    if (!Active()) return;
    DoLog(NameProc, TLogStates::lsError, std::string("Error: ").append(Msg));
}

void TLogs::DoAlert(std::string_view NameProc, std::string_view Msg) {
    if (!Active()) return;
    DoLog(NameProc, TLogStates::lsAllert, std::string("Message: ").append(Msg));
}

void TLogs::DoRequest(std::string_view NameProc, std::string_view ReqText) {
    DoLog(NameProc, TLogStates::lsNormal, ReqText);
}

void TLogs::DoNextStr() { WriteRaw("\r\n"); }

void TLogs::DoLog(std::string_view NameProc, TLogStates State, std::string_view Msg) {
    if (!Active()) return;  // nothing to write to: not even composed
    try {
        WriteRaw(FormatLogLine(platform::NowUtc(), NameProc, State, Msg) + "\r\n");
    } catch (...) {
        // A line that cannot even be composed is dropped.
    }
}

void TLogs::WriteRaw(const std::string& text) {
    std::lock_guard lock(cs);
    if (FPathName.find_first_not_of(' ') == std::string::npos) return;
    // The path must still name the open file; after the folder was moved aside or
    // deleted, the file is created again where the path points.
    struct stat st {};
    if (fd_ < 0 || ::stat(FPathName.c_str(), &st) != 0 || st.st_dev != dev_ || st.st_ino != ino_) {
        CloseFile();
        if (!OpenFile()) {
            std::fprintf(stdout, "TLogs.DoLog ERROR: Error not exists file: %s\n", FPathName.c_str());
            std::fflush(stdout);
            return;
        }
    }
    // Disk full or similar: the line is dropped.
    platform::WriteAll(fd_, text.data(), text.size());
}
