#include "platform/Signals.h"

#include <signal.h>

#include <atomic>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void OnShutdownSignal(int signo) {
    int none = 0;
    g_signal.compare_exchange_strong(none, signo);
}

}  // namespace

void InstallShutdownSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction act {};
        act.sa_handler = OnShutdownSignal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        sigaction(SIGINT, &act, nullptr);
        sigaction(SIGTERM, &act, nullptr);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    });
}

int TakeShutdownSignal() { return g_signal.exchange(0); }

}  // namespace platform
