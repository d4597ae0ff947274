#include "ui/ConsolePrinter.h"

#include "platform/Wipe.h"

// Composed in one buffer of the final size, so the text is copied once.
std::string QueuedLineText(std::string_view text, const platform::DateTime& queued) {
    if (text.starts_with("=")) return std::string(text);
    std::string head;
    if (text.starts_with("->")) {
        head = "  ";
        text.remove_prefix(2);
    } else {
        head = "[" + platform::FormatDateTime(queued, "hh:nn:ss.zzz") + "] ";
    }
    std::string line;
    line.reserve(head.size() + text.size());
    line.append(head).append(text);
    return line;
}

TConsolePrinter::TConsolePrinter() : TConsolePrinter(platform::MainQueue::Instance(), platform::NowLocal, ConsoleColor()) {}

TConsolePrinter::TConsolePrinter(platform::MainQueue& queue, Clock now, TConsoleColorState& color)
    : queue_(&queue), now_(std::move(now)), color_(&color) {}

void TConsolePrinter::operator()(const std::string& text, uint8_t color) const {
    if (text.empty()) return;
    // A line may hold a secret (a new wallet's words): every copy of its text
    // is wiped when it goes.
    queue_->Run([line = platform::TWipedText(std::string(text)), color, queued = now_(), out = color_] {
        const platform::TWipedText shown(QueuedLineText(line.Text, queued));
        out->WriteLine(shown.Text, color);
    });
}
