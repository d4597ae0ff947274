// The queue of procedures that the main thread runs: console output, notifier
// deliveries, HTTP request handling and connection status changes are posted
// here from worker threads and run one at a time, in posting order, by the
// main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class MainQueue {
public:
    using Proc = std::function<void()>;
    // Shows an exception that escaped a queued procedure.
    using ExceptionHandler = std::function<void(std::exception_ptr)>;

    // The program's one queue. Its main thread is the thread that started the
    // program (static initialisation runs there) until SetMainThread says otherwise.
    static MainQueue& Instance();

    MainQueue();
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;

    // Makes the calling thread the main thread.
    void SetMainThread();
    bool IsMainThread() const;

    // Queues a procedure from any thread and returns at once.
    void Post(Proc proc);
    // On the main thread runs the procedure at once; on any other thread queues it.
    void Run(Proc proc);
    // Runs the procedure on the main thread and waits at most `timeout` for it.
    // True when it ran (a procedure that has started is always waited for, so
    // nothing it uses goes away under it); false when the time ran out first,
    // and then it never runs. On the main thread it runs at once.
    bool PostAndWait(Proc proc, std::chrono::milliseconds timeout);

    // Main thread: runs every procedure queued so far, waiting up to `wait` for
    // the first when none is pending. Returns how many ran.
    size_t RunPending(std::chrono::milliseconds wait = std::chrono::milliseconds(0));
    // Wakes a RunPending that is waiting.
    void Wake();

    // Replaces the handler of escaped exceptions; an empty one restores the
    // default, which prints the time and the message on standard output.
    void SetExceptionHandler(ExceptionHandler handler);

    size_t PendingCount() const;

private:
    struct Item;
    void Invoke(const Proc& proc);

    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Item>> items_;
    bool woken_ = false;
    std::thread::id mainId_;
    ExceptionHandler onException_;
};

}  // namespace platform
