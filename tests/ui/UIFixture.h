// A console UI fed from a pipe, with a handler and a console line printer that
// record what they get.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/LineSource.h"
#include "platform/MainQueue.h"
#include "support/NullHandler.h"
#include "ui/ConsoleUI.h"

// One handler call: the code and the arguments.
struct HandlerCall {
    // Held as int because a stream would print a uint8_t as a character.
    int code;
    TStrings args;
    bool operator==(const HandlerCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const HandlerCall& c) {
    os << c.code;
    for (const auto& a : c.args) os << " [" << a << "]";
    return os;
}

class RecordingHandler : public TNullHandler {
public:
    // The hook runs while mu is held, so it must not call Calls(), which would lock the same mutex
    // again.
    void HandleCommand(uint8_t Command, const TStrings& Args) override {
        std::lock_guard lock(mu);
        calls.push_back({Command, Args});
        if (onCommand) onCommand(Command);
    }

    // Returns a copy, so the caller can inspect it while further commands are recorded.
    std::vector<HandlerCall> Calls() {
        std::lock_guard lock(mu);
        return calls;
    }

    std::function<void(uint8_t)> onCommand;

private:
    std::mutex mu;
    std::vector<HandlerCall> calls;
};

struct ShownLine {
    std::string text;
    int color;
    bool operator==(const ShownLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const ShownLine& l) { return os << l.color << " " << l.text; }

class UIFixture : public ::testing::Test {
protected:
    explicit UIFixture(std::chrono::milliseconds delay = std::chrono::milliseconds(20)) : ui(delay, input, queue) {
        ui.SetHandler(handler);
        // onLine is called with linesMu held; a hook that calls Lines() would block itself.
        ui.SetShowMessage([this](const std::string& text, uint8_t color) {
            std::lock_guard lock(linesMu);
            lines.push_back({text, color});
            if (onLine) onLine(text);
        });
    }
    ~UIFixture() override {
        CloseInput();
        ::close(pipeFds[0]);
    }

    void Write(const std::string& s) {
        ASSERT_EQ(::write(pipeFds[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    // Closing the write end tells the reader that input is over. The reset to -1 makes a second
    // call, such as the destructor's, do nothing.
    void CloseInput() {
        if (pipeFds[1] >= 0) ::close(pipeFds[1]);
        pipeFds[1] = -1;
    }
    std::vector<ShownLine> Lines() {
        std::lock_guard lock(linesMu);
        return lines;
    }

    // The order of these members matters. pipe2 fills pipeFds while piped is initialised, input
    // then takes the read end, and ui is built last from input and queue. Destruction runs
    // backwards, so ui goes while the queue, the handler and the lines it uses still exist.
    int pipeFds[2] = {-1, -1};
    bool piped = ::pipe2(pipeFds, O_CLOEXEC) == 0;
    platform::LineSource input{pipeFds[0]};
    platform::MainQueue queue;
    std::shared_ptr<RecordingHandler> handler = std::make_shared<RecordingHandler>();
    std::mutex linesMu;
    std::vector<ShownLine> lines;
    std::function<void(const std::string&)> onLine;
    TConsoleUI ui;
};
