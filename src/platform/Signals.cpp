/*
 * Records a shutdown signal twice: as a number in an atomic for a loop that asks, and as a count
 * in an eventfd for threads that poll. TakeShutdownSignal clears the number but does not read the
 * eventfd, which therefore stays readable.
 */
#include "platform/Signals.h"

#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>

namespace platform {

namespace {

std::atomic<int> g_signal{0};
std::atomic<int> g_signalFd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void OnShutdownSignal(int signo) {
    // The write below may change errno under the code that the signal interrupted.
    const int savedErrno = errno;
    int none = 0;
    // Stores only over 0: a SIGTERM (15) that follows an untaken SIGINT (2) leaves 2.
    g_signal.compare_exchange_strong(none, signo);
    if (const int fd = g_signalFd.load(); fd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
    }
    errno = savedErrno;
}

}  // namespace

void InstallShutdownSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Made before the handlers are installed; a signal handled earlier would find -1 and wake
        // no poll.
        ShutdownSignalFd();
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

int ShutdownSignalFd() {
    static const int fd = [] {
        const int made = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        g_signalFd = made;
        return made;
    }();
    return fd;
}

}  // namespace platform
