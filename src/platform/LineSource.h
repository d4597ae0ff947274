// Lines of text from one input descriptor (standard input in the program),
// read by one reader at a time. A read waits with poll on the input and on a
// wake descriptor, so a thread that waits for a line can be stopped and joined.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>

namespace platform {

class LineSource {
public:
    enum class Result { Line, End, Stopped };

    // Reads from `fd`; the descriptor stays open and is not owned. When
    // `signalFd` is not -1, its becoming readable ends every WaitLine (the
    // program passes the descriptor of its shutdown signals).
    explicit LineSource(int fd, int signalFd = -1);
    ~LineSource();
    LineSource(const LineSource&) = delete;
    LineSource& operator=(const LineSource&) = delete;

    // The program's source on standard input, ending waits on SIGINT and SIGTERM.
    static LineSource& Stdin();

    // The next line for the command reader: Line with `line` set (its line end,
    // LF or CR LF, removed); End once the input has ended (a closed pipe,
    // /dev/null, a read error), at once on every later call; Stopped when
    // `stop` was requested before a line came. A line that a WaitLine caller is
    // waiting for goes to that caller first.
    Result ReadLine(std::string& line, std::stop_token stop);

    // One line for a caller that waits for the operator (a confirmation): taken
    // before the command reader gets it. Returns at once at end of input, and
    // Stopped once a shutdown signal has come, so that no wait holds up the
    // orderly exit.
    Result WaitLine(std::string& line, std::stop_token stop = {});

    // True once the input has ended.
    bool Ended() const;
    // How many WaitLine callers wait for a line now.
    size_t WaitingCount() const;

private:
    // Waits until a line, the end or a stop, taking over the reading when no
    // one else reads. `waiter` marks a WaitLine caller, served before readers.
    Result Next(std::string& line, const std::stop_token& stop, bool waiter);
    enum class Fill { Data, End, Stopped, Signal };
    // Reads more bytes into buf_, or tells that the signal descriptor fired
    // when `watchSignal`; called without mu_ by the one thread that set reading_.
    Fill FillOnce(const std::stop_token& stop, bool watchSignal);
    // Moves one line out of buf_ (at end of input also an unterminated rest);
    // false when it holds none. Needs mu_ and no reader.
    bool TakeLine(std::string& line);
    // Counts a change that waiting threads must look at.
    void Changed();

    const int fd_;
    const int signalFd_;
    int wakeFd_ = -1;  // eventfd written by stop callbacks
    mutable std::mutex mu_;
    std::condition_variable_any cv_;
    bool reading_ = false;  // a thread is inside FillOnce; only it touches buf_
    bool ended_ = false;
    bool signalled_ = false;  // signalFd_ has fired; it is not polled again
    uint64_t changes_ = 0;  // counts reader hand-overs, lines handed and ends
    std::string buf_;       // bytes read and not yet handed out as lines
    size_t scanned_ = 0;    // buf_[0, scanned_) holds no LF
    // WaitLine callers in arrival order, by ticket. A line read by anyone else
    // while one waits is handed to the oldest: handed_ holds it for
    // handedTicket_ while handedReady_.
    std::deque<uint64_t> waiters_;
    uint64_t nextTicket_ = 0;
    bool handedReady_ = false;
    uint64_t handedTicket_ = 0;
    std::string handed_;
};

}  // namespace platform
