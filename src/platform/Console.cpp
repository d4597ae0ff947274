/*
 * Writes text, colours and window titles to standard output. Escape sequences are sent only when
 * the output is a terminal, while the last title is kept either way in one string behind a mutex.
 * That mutex is let go before anything is written, so a slow terminal does not hold up
 * ConsoleTitle.
 */
#include "platform/Console.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex g_titleMu;
std::string g_title;
}  // namespace

bool StdoutIsTerminal() {
    // Asked once, at the first call; redirecting the descriptor later does not change the answer.
    static const bool tty = ::isatty(STDOUT_FILENO) == 1;
    return tty;
}

std::string_view ColorSequence(uint8_t color) {
    switch (color) {
        case tcSuccesful: return "\x1b[32m";
        case tcAlert: return "\x1b[33m";
        case tcError: return "\x1b[31m";
        default: return "\x1b[37m";
    }
}

void SetTextColor(uint8_t color) {
    if (StdoutIsTerminal()) WriteOut(ColorSequence(color));
}

void SetConsoleTitle(std::string_view title) {
    std::string clean;
    clean.reserve(title.size());
    // Bytes from 0x80 up pass, so UTF-8 titles survive.
    for (char c : title)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean.push_back(c);
    {
        std::lock_guard lock(g_titleMu);
        g_title = clean;
    }
    if (StdoutIsTerminal()) WriteOut("\x1b]0;" + clean + "\x07");
}

void PushConsoleTitle() {
    if (StdoutIsTerminal()) WriteOut("\x1b[22;0t");
}

void PopConsoleTitle(std::string_view restored) {
    {
        std::lock_guard lock(g_titleMu);
        g_title = restored;
    }
    if (StdoutIsTerminal()) WriteOut("\x1b[23;0t");
}

std::string ConsoleTitle() {
    std::lock_guard lock(g_titleMu);
    return g_title;
}

void WriteOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

}  // namespace platform
