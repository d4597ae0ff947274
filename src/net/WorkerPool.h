// The threads on which socket completions run: an Asio context served by a
// few workers that grows by one whenever every worker is busy (a frame handler
// may block for seconds), up to a limit. Connections, servers and the core
// hold it by std::shared_ptr so the context outlives every socket made on it.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    static std::shared_ptr<TWorkerPool> Create(size_t AStartWorkers = 4, size_t AMaxWorkers = 64);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    asio::io_context& Context() { return io_; }
    // False once Stop has begun: nothing new is to be armed on the context.
    bool Running() const { return running_.load(); }

    // Lets the workers end once no operation is pending (waiting at most
    // `drain`), then ends them and joins them. The owner calls it from outside
    // the pool's threads before its last reference goes.
    void Stop(std::chrono::milliseconds drain = std::chrono::milliseconds(5000));

    size_t Workers() const;
    size_t Busy() const { return busy_.load(); }

    // Marks one completion as running while it lives; the last idle worker
    // becoming busy adds a worker.
    class TBusy {
    public:
        explicit TBusy(TWorkerPool& pool);
        ~TBusy();
        TBusy(const TBusy&) = delete;
        TBusy& operator=(const TBusy&) = delete;

    private:
        TWorkerPool& pool_;
    };

private:
    TWorkerPool(size_t AStartWorkers, size_t AMaxWorkers);
    void AddWorker();  // needs mu_
    void WorkerMain();

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> guard_;
    const size_t max_;
    mutable std::mutex mu_;
    std::condition_variable idleCv_;
    std::vector<std::thread> threads_;
    size_t live_ = 0;  // workers that have not left run(); needs mu_
    std::atomic<size_t> nthreads_{0};
    std::atomic<size_t> busy_{0};
    std::atomic<bool> running_{true};
};
