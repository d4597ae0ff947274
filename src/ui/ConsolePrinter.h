// The console line printer that the application core installs as the console
// UI's ShowMessage: lines are queued to the main thread with the time of
// queuing and printed there in their colour.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "ui/ConsoleTextColor.h"

// The text of a queued line: a text that begins with "=" unchanged; one that
// begins with "->" with that first "->" replaced by two blanks; any other after
// the time of queuing as "[hh:nn:ss.zzz] ".
std::string QueuedLineText(std::string_view text, const platform::DateTime& queued);

class TConsolePrinter {
public:
    using Clock = std::function<platform::DateTime()>;

    // Prints on the program's main thread, at local time, on standard output.
    TConsolePrinter();
    TConsolePrinter(platform::MainQueue& queue, Clock now, TConsoleColorState& color);

    // Queues one line in `color` (a TConsoleTextColor; other values print in
    // the default colour). On the main thread the line is printed at once. An
    // empty text prints nothing.
    void operator()(const std::string& text, uint8_t color) const;

private:
    platform::MainQueue* queue_;
    Clock now_;
    TConsoleColorState* color_;
};
