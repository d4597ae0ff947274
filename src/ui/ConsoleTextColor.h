// The colour of console text. The colour last set is remembered, so setting
// the same colour again writes nothing; escape bytes go out only when standard
// output is a terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>

#include "platform/Console.h"

class TConsoleColorState {
public:
    using Writer = std::function<void(std::string_view)>;

    // `terminal` says whether escape bytes are written at all; `out` writes
    // bytes to the console. Starts as tcAlert and then sets tcDefault, so the
    // first real change is never skipped.
    TConsoleColorState(bool terminal, Writer out);

    // Switches to `color` when it differs from the colour last set; a value
    // outside 0..3 means tcDefault.
    void Set(uint8_t color);
    // One console line in one write: the change to `color`, the text with its
    // control characters escaped, the change back to tcDefault and LF.
    void WriteLine(std::string_view text, uint8_t color);
    uint8_t Current() const;

private:
    // The bytes that switch to `color` and the colour remembered; needs mu_.
    void AppendChange(std::string& out, uint8_t color);

    mutable std::mutex mu_;
    const bool terminal_;
    const Writer out_;
    uint8_t last_ = tcAlert;
};

// The process-wide colour of standard output.
TConsoleColorState& ConsoleColor();
// ConsoleColor().Set(color).
void SetConsoleTextColor(uint8_t color);
