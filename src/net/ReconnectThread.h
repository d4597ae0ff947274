// The thread of an outgoing client that reconnects: after a first pause it
// sends a heart-beat once an interval while the link is up and tries to
// connect again while it is down. It holds its client only by a weak
// reference, one pass at a time, so a client may be freed on this very thread.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The waits and intervals of an outgoing client. Tests shorten them.
struct TClientTimings {
    std::chrono::milliseconds ConnectWait{2000};   // one connect attempt
    std::chrono::milliseconds SendWait{5000};      // one send, lock wait included
    std::chrono::milliseconds RetrySpacing{30000}; // least time between attempts
    std::chrono::milliseconds FirstPause{10000};   // reconnect thread, before its loop
    std::chrono::milliseconds Interval{60000};     // heart-beat or attempt
    std::chrono::milliseconds Poll{500};           // reconnect thread's loop step
};

class TClient;

class TReconnectThread {
public:
    TReconnectThread(std::weak_ptr<TClient> AClient, TClientTimings ATimings);
    ~TReconnectThread();
    TReconnectThread(const TReconnectThread&) = delete;
    TReconnectThread& operator=(const TReconnectThread&) = delete;

    // Starts the thread the first time; later calls do nothing.
    void Start();
    bool Started() const { return started_.load(); }
    void RequestStop();
    // Stops and waits for the thread to end; on the thread itself it only
    // lets it go (it ends on its own at once).
    void Join();

private:
    static void Execute(std::stop_token AStop, std::weak_ptr<TClient> AClient, TClientTimings ATimings);

    std::weak_ptr<TClient> client_;
    const TClientTimings timings_;
    std::mutex mu_;
    std::jthread thread_;  // needs mu_
    std::atomic<bool> started_{false};
};
