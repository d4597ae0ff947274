/*
 * Writes lines and colour switches to the console through one writer. Set and WriteLine both hold
 * the lock while AppendChange compares the wanted colour with the one remembered, so the bytes go
 * out in the order in which the state changed.
 */
#include "ui/ConsoleTextColor.h"

#include <string>

#include "platform/Wipe.h"
#include "ui/ConsoleText.h"

namespace {
uint8_t Known(uint8_t color) { return color <= tcError ? color : static_cast<uint8_t>(tcDefault); }
}  // namespace

TConsoleColorState::TConsoleColorState(bool terminal, Writer out) : terminal_(terminal), out_(std::move(out)) {
    Set(tcDefault);
}

void TConsoleColorState::AppendChange(std::string& out, uint8_t color) {
    color = Known(color);
    if (color == last_) return;
    // Remembered even when no escape is written, so Current() gives the same answer with or
    // without a terminal.
    last_ = color;
    if (terminal_) out += platform::ColorSequence(color);
}

void TConsoleColorState::Set(uint8_t color) {
    std::lock_guard lock(mu_);
    std::string bytes;
    AppendChange(bytes, color);
    if (!bytes.empty()) out_(bytes);
}

void TConsoleColorState::WriteLine(std::string_view text, uint8_t color) {
    std::lock_guard lock(mu_);
    // Both buffers are wiped after the write: a line may hold a secret.
    platform::TWipedText escaped(EscapeConsoleText(text));
    platform::TWipedText bytes;
    // Room for both colour changes and the LF: if appending made the string grow, the old buffer
    // would be freed with the text still in it.
    bytes.Text.reserve(escaped.Text.size() + 64);
    AppendChange(bytes.Text, color);
    bytes.Text += escaped.Text;
    AppendChange(bytes.Text, tcDefault);
    bytes.Text += '\n';
    out_(bytes.Text);
}

uint8_t TConsoleColorState::Current() const {
    std::lock_guard lock(mu_);
    return last_;
}

TConsoleColorState& ConsoleColor() {
    static TConsoleColorState color(platform::StdoutIsTerminal(), [](std::string_view b) { platform::WriteOut(b); });
    return color;
}

void SetConsoleTextColor(uint8_t color) { ConsoleColor().Set(color); }
