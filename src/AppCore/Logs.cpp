#include "AppCore/Logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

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

namespace {

void AppendDigits(std::string& out, int value, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<size_t>(width));
}

// One open batch of this thread: the logger and its gathered lines. A slot
// whose Log is null is free and keeps its buffer for the next batch.
struct TBatchSlot {
    TLogs* Log = nullptr;
    std::string Text;
};
struct TBatchSlots {
    std::vector<TBatchSlot> Slots;
    ~TBatchSlots();
};
thread_local TBatchSlots tBatches;
// Set once the thread has opened a batch, cleared when its slots go: a thread
// that never batches, and loggers that close after the slots at thread or
// program end, never touch them.
thread_local bool tBatchesLive = false;
TBatchSlots::~TBatchSlots() { tBatchesLive = false; }

TBatchSlot* FindBatch(const TLogs* log) {
    if (!tBatchesLive) return nullptr;
    for (TBatchSlot& b : tBatches.Slots)
        if (b.Log == log) return &b;
    return nullptr;
}

}  // namespace

void AppendLogLine(std::string& out, const platform::DateTime& utc, std::string_view NameProc, TLogStates State,
                   std::string_view MsgHead, std::string_view Msg) {
    // "[yyyy.mm.dd hh:nn:ss.zzz]["
    out += '[';
    if (utc.year >= 0 && utc.year <= 9999) {
        AppendDigits(out, utc.year, 4);
    } else {
        out += platform::FormatDateTime(utc, "yyyy");
    }
    out += '.';
    AppendDigits(out, utc.month, 2);
    out += '.';
    AppendDigits(out, utc.day, 2);
    out += ' ';
    AppendDigits(out, utc.hour, 2);
    out += ':';
    AppendDigits(out, utc.minute, 2);
    out += ':';
    AppendDigits(out, utc.second, 2);
    out += '.';
    AppendDigits(out, utc.millisecond, 3);
    out += "][";
    out += NameProc;
    out += "][";
    out += TLogStateName(State);
    out += "][";
    out += MsgHead;
    out += Msg;
    out += ']';
}

std::string FormatLogLine(const platform::DateTime& utc, std::string_view NameProc, TLogStates State,
                          std::string_view Msg) {
    std::string line;
    line.reserve(40 + NameProc.size() + Msg.size());
    AppendLogLine(line, utc, NameProc, State, {}, Msg);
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

TLogs::~TLogs() {
    Close();
    if (TBatchSlot* b = FindBatch(this)) b->Log = nullptr;
}

bool TLogs::Create(std::string_view AName, std::string_view APath) {
    // Lines gathered before the move belong to the old file.
    if (TBatchSlot* b = FindBatch(this); b && !b->Text.empty()) {
        WriteRaw(b->Text);
        b->Text.clear();
    }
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
    FRotatedName = FPathName + ".1";
    active_ = FPathName.find_first_not_of(' ') != std::string::npos;
    return OpenFile();
}

void TLogs::Close() {
    if (TBatchSlot* b = FindBatch(this); b && !b->Text.empty()) {
        WriteRaw(b->Text);
        b->Text.clear();
    }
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
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void TLogs::RotateFile() {
    // The older file goes first: a rename onto a name that exists makes the
    // file system flush the renamed file's data, a rename onto a free one does
    // not.
    ::unlink(FRotatedName.c_str());
    if (::rename(FPathName.c_str(), FRotatedName.c_str()) != 0) {
        // The full file cannot be moved aside: it begins again empty, so the
        // bound holds all the same.
        if (::ftruncate(fd_, 0) == 0) size_ = 0;
        return;
    }
    CloseFile();
    OpenFile();
}

void TLogs::SetFileLimit(uint64_t ABytes) {
    std::lock_guard lock(cs);
    limit_ = ABytes;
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
    DoLog(NameProc, TLogStates::lsError, "Error: ", Msg);
}

void TLogs::DoAlert(std::string_view NameProc, std::string_view Msg) {
    DoLog(NameProc, TLogStates::lsAllert, "Message: ", Msg);
}

void TLogs::DoRequest(std::string_view NameProc, std::string_view ReqText) {
    DoLog(NameProc, TLogStates::lsNormal, {}, ReqText);
}

void TLogs::DoNextStr() {
    if (!Active()) return;
    Emit("\r\n");
}

void TLogs::DoLog(std::string_view NameProc, TLogStates State, std::string_view MsgHead, std::string_view Msg) {
    if (!Active()) return;  // nothing to write to: not even composed
    try {
        const platform::DateTime now = platform::NowUtc();
        if (TBatchSlot* b = FindBatch(this)) {
            const size_t before = b->Text.size();
            try {
                AppendLogLine(b->Text, now, NameProc, State, MsgHead, Msg);
                b->Text += "\r\n";
            } catch (...) {
                b->Text.resize(before);  // never half a line
                throw;
            }
            return;
        }
        // One buffer per thread, reused line after line.
        thread_local std::string line;
        line.clear();
        AppendLogLine(line, now, NameProc, State, MsgHead, Msg);
        line += "\r\n";
        WriteRaw(line);
        if (line.capacity() > (1u << 16)) std::string().swap(line);
    } catch (...) {
        // A line that cannot even be composed is dropped.
    }
}

void TLogs::Emit(std::string_view text) {
    if (TBatchSlot* b = FindBatch(this)) {
        try {
            b->Text += text;
            return;
        } catch (...) {
            // No room to gather it: written on its own.
        }
    }
    WriteRaw(text);
}

void TLogs::WriteRaw(std::string_view text) {
    std::lock_guard lock(cs);
    if (FPathName.find_first_not_of(' ') == std::string::npos) return;
    // The path must still name the open file; after the folder was moved aside or
    // deleted, the file is created again where the path points.
    struct stat st {};
    if (fd_ >= 0 && ::stat(FPathName.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_) {
        // Another logger of the same file may have written to it too.
        size_ = static_cast<uint64_t>(st.st_size);
    } else {
        CloseFile();
        OpenFile();
    }
    // The text goes to a new file when it would take this one past its limit;
    // a text larger than the limit still goes whole into a file of its own.
    if (fd_ >= 0 && size_ > 0 && size_ + text.size() > limit_) RotateFile();
    if (fd_ < 0) {
        std::fprintf(stdout, "TLogs.DoLog ERROR: Error not exists file: %s\n", FPathName.c_str());
        std::fflush(stdout);
        return;
    }
    // Disk full or similar: the line is dropped.
    platform::WriteAll(fd_, text.data(), text.size());
    size_ += text.size();
}

TLogBatch::TLogBatch(TLogs& ALog) {
    if (FindBatch(&ALog)) return;  // joins the open one
    try {
        TBatchSlot* slot = FindBatch(nullptr);
        if (!slot) {
            slot = &tBatches.Slots.emplace_back();
            tBatchesLive = true;
        }
        slot->Log = &ALog;
        FLog = &ALog;
    } catch (...) {
        // No slot: the lines are written one by one.
    }
}

TLogBatch::~TLogBatch() {
    if (!FLog) return;
    TBatchSlot* slot = FindBatch(FLog);
    if (!slot) return;  // the logger went first
    slot->Log = nullptr;
    if (slot->Text.empty()) return;
    FLog->WriteRaw(slot->Text);
    slot->Text.clear();
    // A burst far above the usual does not keep its memory.
    if (slot->Text.capacity() > (1u << 20)) std::string().swap(slot->Text);
}
