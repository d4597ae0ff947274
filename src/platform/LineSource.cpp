/*
 * Hands out the lines of one input descriptor to several threads. Callers meet in Next, where one
 * of them becomes the reader and waits in FillOnce without the lock, while the others sleep until
 * changes_ moves. Bytes gather in buf_, TakeLine cuts lines from it, and the oldest waiter of
 * WaitLine gets the line whichever thread read it. A shutdown signal ends the waits of WaitLine
 * only; ReadLine goes on reading.
 */
#include "platform/LineSource.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/Signals.h"
#include "platform/SysCall.h"
#include "platform/Wipe.h"

namespace platform {

LineSource::LineSource(int fd, int signalFd) : fd_(fd), signalFd_(signalFd) {
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
}

// Only the wake descriptor is closed; fd_ and signalFd_ stay open.
LineSource::~LineSource() { ::close(wakeFd_); }

LineSource& LineSource::Stdin() {
    // Never destroyed: a thread may still wait in it while the program ends.
    static LineSource* const source = new LineSource(STDIN_FILENO, ShutdownSignalFd());
    return *source;
}

LineSource::Result LineSource::ReadLine(std::string& line, std::stop_token stop) {
    return Next(line, stop, false);
}

LineSource::Result LineSource::WaitLine(std::string& line, std::stop_token stop) { return Next(line, stop, true); }

bool LineSource::Ended() const {
    std::lock_guard lock(mu_);
    return ended_;
}

size_t LineSource::WaitingCount() const {
    std::lock_guard lock(mu_);
    return waiters_.size();
}

// Call with mu_ held, after any change a sleeper in Next may be waiting for.
void LineSource::Changed() {
    ++changes_;
    cv_.notify_all();
}

LineSource::Result LineSource::Next(std::string& line, const std::stop_token& stop, bool waiter) {
    std::unique_lock lock(mu_);
    uint64_t ticket = 0;
    if (waiter) {
        ticket = nextTicket_++;
        waiters_.push_back(ticket);
    }
    // Needed before every return: a ticket left behind would reach the front and have lines handed
    // to a caller that is gone.
    const auto leave = [&] {
        if (!waiter) return;
        const auto it = std::find(waiters_.begin(), waiters_.end(), ticket);
        if (it != waiters_.end()) waiters_.erase(it);
    };
    for (;;) {
        // Looked at before the stop request, so a line already handed to this waiter is not lost
        // when both come together.
        if (waiter && handedReady_ && handedTicket_ == ticket) {
            line = std::move(handed_);
            handed_.clear();
            handedReady_ = false;
            leave();
            Changed();
            return Result::Line;
        }
        if (stop.stop_requested() || (waiter && signalled_)) {
            leave();
            return Result::Stopped;
        }
        // handed_ has room for one line, so no other is taken until its waiter has collected it;
        // this also keeps the lines in order.
        if (!reading_ && !handedReady_) {
            std::string next;
            if (TakeLine(next)) {
                if (waiters_.empty() || (waiter && waiters_.front() == ticket)) {
                    line = std::move(next);
                    leave();
                    return Result::Line;
                }
                // The oldest waiter takes it.
                handedTicket_ = waiters_.front();
                handed_ = std::move(next);
                handedReady_ = true;
                Changed();
                continue;
            }
            if (ended_) {
                leave();
                return Result::End;
            }
            // While this is set no other caller touches buf_, which FillOnce fills without the
            // lock.
            reading_ = true;
            const bool watchSignal = signalFd_ >= 0 && !signalled_;
            lock.unlock();
            const Fill fill = FillOnce(stop, watchSignal);
            lock.lock();
            reading_ = false;
            // The next round calls TakeLine again, which gives out an unfinished last line before
            // End is returned.
            if (fill == Fill::End) ended_ = true;
            if (fill == Fill::Signal) signalled_ = true;
            Changed();
            continue;
        }
        // Read under the lock, so a change made before the wait begins is not missed. A stop
        // request ends the wait too.
        const uint64_t seen = changes_;
        cv_.wait(lock, stop, [&] { return changes_ != seen; });
    }
}

LineSource::Fill LineSource::FillOnce(const std::stop_token& stop, bool watchSignal) {
    // Only this thread polls, so the wake descriptor is written for its stop alone.
    std::stop_callback onStop(stop, [this] {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    });
    for (;;) {
        if (stop.stop_requested()) return Fill::Stopped;
        pollfd fds[3] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {signalFd_, POLLIN, 0}};
        const int rc = ::poll(fds, watchSignal ? 3 : 2, -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return Fill::End;
        }
        // Drained, or later polls would return at once. A count left over from an earlier call is
        // dropped here and the loop goes on.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
        }
        if (stop.stop_requested()) return Fill::Stopped;
        // Stop and signal come before the input, so bytes that are ready stay unread in the
        // descriptor.
        if (watchSignal && (fds[2].revents & POLLIN)) return Fill::Signal;
        if (fds[0].revents & POLLNVAL) return Fill::End;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char chunk[4096];
            const ssize_t n = RetryInterrupted([&] { return ::read(fd_, chunk, sizeof chunk); });
            if (n > 0) {
                // A line may hold a password: no copy of it stays behind.
                WipingAppend(buf_, std::string_view(chunk, static_cast<size_t>(n)));
                WipeMemory(chunk, static_cast<size_t>(n));
                return Fill::Data;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            // End of input, or an input that cannot be read any more.
            return Fill::End;
        }
    }
}

bool LineSource::TakeLine(std::string& line) {
    // scanned_ marks what was already searched, so a long line arriving in pieces is not searched
    // from its start each time.
    const size_t lf = buf_.find('\n', scanned_);
    if (lf == std::string::npos) {
        scanned_ = buf_.size();
        // Input that ends without a line feed still gives its rest: "ab\ncd" yields "ab", then
        // "cd" once ended_ is set.
        if (!ended_ || buf_.empty()) return false;
        line = std::move(buf_);
        buf_.clear();
    } else {
        // With "ab\r\ncd" in the buffer lf is 3: the line gets "ab\r", four bytes are erased, "cd"
        // stays, and the CR is dropped below.
        line.assign(buf_, 0, lf);
        WipingErase(buf_, lf + 1);
    }
    scanned_ = 0;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

}  // namespace platform
