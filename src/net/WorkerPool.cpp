/*
 * Keeps a growing set of threads running one io_context. A completion marks itself with a TBusy,
 * which compares the busy count with the thread count and may start another worker. Stop drops the
 * work guard so that idle workers can leave, waits for live_ to reach zero or the drain time to
 * pass, then stops the context.
 */
#include "net/WorkerPool.h"

std::shared_ptr<TWorkerPool> TWorkerPool::Create(size_t AStartWorkers, size_t AMaxWorkers) {
    return std::shared_ptr<TWorkerPool>(new TWorkerPool(AStartWorkers, AMaxWorkers));
}

TWorkerPool::TWorkerPool(size_t AStartWorkers, size_t AMaxWorkers)
    : guard_(asio::make_work_guard(io_)), max_(AMaxWorkers < 1 ? 1 : AMaxWorkers) {
    std::lock_guard lock(mu_);
    const size_t n = AStartWorkers < 1 ? 1 : (AStartWorkers > max_ ? max_ : AStartWorkers);
    for (size_t i = 0; i < n; ++i) AddWorker();
}

TWorkerPool::~TWorkerPool() { Stop(std::chrono::milliseconds(0)); }

void TWorkerPool::AddWorker() {
    ++live_;
    threads_.emplace_back([this] { WorkerMain(); });
    nthreads_ = threads_.size();
}

void TWorkerPool::WorkerMain() {
    for (;;) {
        try {
            io_.run();
            break;
        } catch (...) {
            // A completion never throws; should one, the worker goes on serving.
        }
    }
    std::lock_guard lock(mu_);
    --live_;
    idleCv_.notify_all();
}

void TWorkerPool::Stop(std::chrono::milliseconds drain) {
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(mu_);
        running_ = false;
        guard_.reset();
        idleCv_.wait_for(lock, drain, [this] { return live_ == 0; });
        io_.stop();
        // The threads are taken out so that joining happens without mu_, which each leaving worker
        // needs to lower live_.
        threads.swap(threads_);
    }
    for (std::thread& t : threads) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();
        else if (t.joinable())
            t.join();
    }
}

size_t TWorkerPool::Workers() const {
    std::lock_guard lock(mu_);
    return threads_.size();
}

TWorkerPool::TBusy::TBusy(TWorkerPool& pool) : pool_(pool) {
    const size_t busy = ++pool_.busy_;
    if (busy < pool_.nthreads_.load() || !pool_.running_) return;
    std::lock_guard lock(pool_.mu_);
    // Checked again under the lock, since another completion may have added a worker meanwhile.
    // With 4 threads, the fourth busy completion starts a fifth.
    if (pool_.running_ && busy >= pool_.threads_.size() && pool_.threads_.size() < pool_.max_) pool_.AddWorker();
}

TWorkerPool::TBusy::~TBusy() { --pool_.busy_; }
