// Fails chosen file operations through the file layer's fault hook while it
// lives: the n-th write, sync or truncate of one file (by its full path), and
// every such operation after it when `sticky` (a disk that stays full), with
// the system error `err`.
#pragma once

#include <cerrno>
#include <string>

#include "platform/File.h"

class FaultInjection {
public:
    FaultInjection(std::string path, platform::FileOp op, int nth = 1, bool sticky = false, int err = EIO)
        : path_(std::move(path)), op_(op), nth_(nth), sticky_(sticky), err_(err) {
        platform::SetFileFaultHook([this](platform::FileOp op, const std::string& path) {
            if (op != op_ || path != path_) return 0;
            ++seen_;
            if (seen_ == nth_ || (sticky_ && seen_ > nth_)) {
                ++failed_;
                return err_;
            }
            return 0;
        });
    }
    ~FaultInjection() { platform::SetFileFaultHook(nullptr); }
    FaultInjection(const FaultInjection&) = delete;
    FaultInjection& operator=(const FaultInjection&) = delete;

    // How many operations were failed.
    int Failed() const { return failed_; }

private:
    std::string path_;
    platform::FileOp op_;
    int nth_;
    bool sticky_;
    int err_;
    int seen_ = 0;
    int failed_ = 0;
};

// Counts the syncs of every file while it lives.
class SyncCounter {
public:
    SyncCounter() {
        platform::SetFileFaultHook([this](platform::FileOp op, const std::string&) {
            if (op == platform::FileOp::Sync) ++syncs_;
            return 0;
        });
    }
    ~SyncCounter() { platform::SetFileFaultHook(nullptr); }
    SyncCounter(const SyncCounter&) = delete;
    SyncCounter& operator=(const SyncCounter&) = delete;

    int Syncs() const { return syncs_; }

private:
    int syncs_ = 0;
};
