/*
 * Hands procedures from any thread to the main thread through a deque guarded by one mutex.
 * Posting appends an item and notifies; RunPending swaps the whole deque into a local batch and
 * runs it with the mutex released, so a procedure may itself post, and what it posts waits for the
 * next RunPending. PostAndWait follows its item's state and withdraws it at the time-out if it has
 * not started. Exceptions from procedures end in Invoke, so one failure does not stop the rest of
 * the batch.
 */
#include "platform/MainQueue.h"

#include <cstdio>
#include <string>

#include "platform/Clock.h"

namespace platform {

namespace {
// Static initialisation runs on the thread that starts the program.
const std::thread::id kStartThread = std::this_thread::get_id();

void PrintException(std::exception_ptr e) {
    std::string msg;
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        msg = x.what();
    } catch (...) {
        msg = "unknown exception";
    }
    const std::string line = "[" + FormatDateTime(NowLocal(), "hh:nn:ss.zzz") + "] " + msg + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}
}  // namespace

// One queued procedure. `state` moves pending -> running -> done, or pending
// -> cancelled when a waiter gave up first; guarded by the queue's mutex.
struct MainQueue::Item {
    enum class State { pending, running, done, cancelled };
    Proc proc;
    State state = State::pending;
    bool waited = false;
    std::condition_variable finished;
};

MainQueue& MainQueue::Instance() {
    static MainQueue queue;
    return queue;
}

MainQueue::MainQueue() : mainId_(kStartThread) {}

void MainQueue::SetMainThread() {
    std::lock_guard lock(mu_);
    mainId_ = std::this_thread::get_id();
}

bool MainQueue::IsMainThread() const {
    std::lock_guard lock(mu_);
    return mainId_ == std::this_thread::get_id();
}

void MainQueue::Post(Proc proc) {
    auto item = std::make_shared<Item>();
    item->proc = std::move(proc);
    {
        std::lock_guard lock(mu_);
        items_.push_back(std::move(item));
    }
    cv_.notify_all();
}

void MainQueue::Run(Proc proc) {
    if (IsMainThread()) {
        Invoke(proc);
    } else {
        Post(std::move(proc));
    }
}

bool MainQueue::PostAndWait(Proc proc, std::chrono::milliseconds timeout) {
    // Queuing here would deadlock: the main thread would wait for a procedure that only it can
    // run.
    if (IsMainThread()) {
        Invoke(proc);
        return true;
    }
    auto item = std::make_shared<Item>();
    item->proc = std::move(proc);
    item->waited = true;
    std::unique_lock lock(mu_);
    items_.push_back(item);
    cv_.notify_all();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (item->state != Item::State::done) {
        // The deadline counts only while the item is pending. The state is read again after a
        // time-out, since the main thread may have started the item before this thread got the
        // mutex back. With a 100 ms time-out, a procedure that starts at 90 ms and takes 500 ms
        // still gives true, at about 590 ms.
        if (item->state == Item::State::pending &&
            item->finished.wait_until(lock, deadline) == std::cv_status::timeout &&
            item->state == Item::State::pending) {
            // The item stays where it is queued and RunPending skips it there; until then
            // PendingCount still counts it.
            item->state = Item::State::cancelled;
            return false;
        }
        if (item->state == Item::State::running) item->finished.wait(lock);
    }
    return true;
}

size_t MainQueue::RunPending(std::chrono::milliseconds wait) {
    std::deque<std::shared_ptr<Item>> batch;
    {
        std::unique_lock lock(mu_);
        if (items_.empty() && wait.count() > 0)
            cv_.wait_for(lock, wait, [this] { return !items_.empty() || woken_; });
        // A Wake that came before this call is used up here too: it ends the wait at once, and the
        // result is 0 when nothing was queued.
        woken_ = false;
        batch.swap(items_);
    }
    size_t ran = 0;
    for (auto& item : batch) {
        {
            // Start and cancellation both change the state under the mutex, so just one of them
            // wins.
            std::lock_guard lock(mu_);
            if (item->state != Item::State::pending) continue;
            item->state = Item::State::running;
        }
        Invoke(item->proc);
        ++ran;
        std::lock_guard lock(mu_);
        item->state = Item::State::done;
        // Cleared before the mutex is released, so what the procedure captured is destroyed before
        // a waiter can return.
        item->proc = nullptr;
        if (item->waited) item->finished.notify_all();
    }
    return ran;
}

void MainQueue::Wake() {
    {
        std::lock_guard lock(mu_);
        woken_ = true;
    }
    cv_.notify_all();
}

void MainQueue::SetExceptionHandler(ExceptionHandler handler) {
    std::lock_guard lock(mu_);
    onException_ = std::move(handler);
}

size_t MainQueue::PendingCount() const {
    std::lock_guard lock(mu_);
    return items_.size();
}

void MainQueue::Invoke(const Proc& proc) {
    try {
        proc();
    } catch (...) {
        ExceptionHandler handler;
        {
            std::lock_guard lock(mu_);
            // Copied so that the handler runs without the mutex and may call Post or
            // SetExceptionHandler.
            handler = onException_;
        }
        try {
            if (handler) {
                handler(std::current_exception());
            } else {
                PrintException(std::current_exception());
            }
        } catch (...) {
            // The handler itself failed; the queue goes on.
        }
    }
}

}  // namespace platform
