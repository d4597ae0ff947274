#include "ui/ConsolePrinter.h"

std::string QueuedLineText(std::string_view text, const platform::DateTime& queued) {
    if (text.starts_with("=")) return std::string(text);
    if (text.starts_with("->")) return "  " + std::string(text.substr(2));
    return "[" + platform::FormatDateTime(queued, "hh:nn:ss.zzz") + "] " + std::string(text);
}

TConsolePrinter::TConsolePrinter() : TConsolePrinter(platform::MainQueue::Instance(), platform::NowLocal, ConsoleColor()) {}

TConsolePrinter::TConsolePrinter(platform::MainQueue& queue, Clock now, TConsoleColorState& color)
    : queue_(&queue), now_(std::move(now)), color_(&color) {}

void TConsolePrinter::operator()(const std::string& text, uint8_t color) const {
    if (text.empty()) return;
    queue_->Run([text, color, queued = now_(), out = color_] { out->WriteLine(QueuedLineText(text, queued), color); });
}
