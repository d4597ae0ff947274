// Log files: one file per logger in the log folder of the running network, one
// line per call, "[utc time][procedure][state][message]" and CR LF.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Clock.h"

enum class TLogStates : uint8_t { lsStart = 0, lsEnd = 1, lsError = 2, lsAllert = 3, lsNormal = 4 };

const char* TLogStateName(TLogStates s);

// A log file grows to at most this many bytes: the write that would pass it
// first renames the file to "<file>.1" (replacing an older one) and begins a
// new file, so one logger keeps at most about twice this on disk.
constexpr uint64_t kLogFileLimit = uint64_t{64} << 20;

// The line without its line break, for the given UTC time.
std::string FormatLogLine(const platform::DateTime& utc, std::string_view NameProc, TLogStates State,
                          std::string_view Msg);
// The same line, with MsgHead and Msg as its message, appended to `out`.
void AppendLogLine(std::string& out, const platform::DateTime& utc, std::string_view NameProc, TLogStates State,
                   std::string_view MsgHead, std::string_view Msg);

// Bytes that come from outside (block fields, peer data) made safe for a log
// line: every byte outside printable ASCII becomes \xHH.
std::string EscapeForLog(std::string_view raw);

class TLogs {
public:
    // A logger that writes nothing until Create points it at a file.
    TLogs() = default;
    // A logger whose file is APath joined with AName plus ".log"; the folder and
    // the file are created when missing. Throws std::runtime_error when the
    // folder cannot be made.
    TLogs(std::string_view AName, std::string_view APath);
    ~TLogs();
    TLogs(const TLogs&) = delete;
    TLogs& operator=(const TLogs&) = delete;

    // Points the logger at its file (creating folder and file); false when the
    // folder cannot be made. May be called again to move the logger.
    bool Create(std::string_view AName, std::string_view APath);
    // Stops writing and closes the file.
    void Close();

    // These never throw: a line that cannot be written is dropped.
    void DoError(std::string_view NameProc, std::string_view Msg);
    void DoAlert(std::string_view NameProc, std::string_view Msg);
    void DoRequest(std::string_view NameProc, std::string_view ReqText);
    void DoStartProcedure(std::string_view) {}
    void DoEndProcedure(std::string_view) {}
    void DoNextStr();

    // The size past which the file is renamed to "<file>.1"; kLogFileLimit
    // unless set smaller (tests).
    void SetFileLimit(uint64_t ABytes);

    // True while the logger points at a file.
    bool Active() const { return active_.load(std::memory_order_relaxed); }
    std::string LogsPath() const;
    std::string GetName() const;

private:
    friend class TLogBatch;
    void DoLog(std::string_view NameProc, TLogStates State, std::string_view MsgHead, std::string_view Msg);
    // Appends the text to this thread's batch for the logger, or writes it.
    void Emit(std::string_view text);
    void WriteRaw(std::string_view text);
    // Opens FPathName for appending, creating folder and file; needs cs.
    bool OpenFile();
    void CloseFile();
    // Moves the full file to FRotatedName and opens a new one; needs cs.
    void RotateFile();

    mutable std::mutex cs;
    std::string Name;
    std::string FPath;
    std::string FPathName;
    std::string FRotatedName;  // FPathName followed by ".1"
    // The open file and the identity it had when opened; fd_ == -1 when closed.
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    // Bytes in the open file: its size when opened or last checked, plus what
    // this logger wrote since.
    uint64_t size_ = 0;
    uint64_t limit_ = kLogFileLimit;
    // FPathName is set: lines are composed only then.
    std::atomic<bool> active_{false};
};

// While it lives, the lines its thread gives ALog are gathered and written
// with one file check and one write when it ends, or before ALog closes or
// moves. Each line keeps its text and time, and the thread's lines keep their
// order; another thread's lines go before or after the gathered ones, never
// among them. A batch for a logger that already has one on this thread joins
// it. A logger that closes, moves or goes while its batch lives writes what
// was gathered first.
class TLogBatch {
public:
    explicit TLogBatch(TLogs& ALog);
    ~TLogBatch();
    TLogBatch(const TLogBatch&) = delete;
    TLogBatch& operator=(const TLogBatch&) = delete;

private:
    TLogs* FLog = nullptr;  // null when joined to an outer batch
};

// The shared loggers. The application core points them at their files; before
// that they write nothing.
extern TLogs AppCoreLog;
extern TLogs MyClientsLog;
extern TLogs ConnectedClientsLog;
extern TLogs BlockChainLogs;
extern TLogs HTTPLog;
extern TLogs WebServerLog;
extern TLogs ConsensusLog;
extern TLogs WalletCoreLog;
extern TLogs CryptoCoreLog;
extern TLogs UILog;
extern TLogs NetCoreLog;
extern TLogs AccountChainLog;
extern TLogs BlockChainFileHandlerLog;
extern TLogs MainChainLog;
extern TLogs BadClientsLog;
