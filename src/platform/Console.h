// The console: text colour and window title. Escape sequences are written only
// when standard output is a terminal, so piped output stays plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Colours of console lines. Other byte values show in the default colour.
enum TConsoleTextColor : uint8_t { tcDefault = 0, tcSuccesful = 1, tcAlert = 2, tcError = 3 };

namespace platform {

bool StdoutIsTerminal();

// The escape sequence that selects the colour: SGR 37, 32, 33 or 31.
std::string_view ColorSequence(uint8_t color);
// Selects the colour of the text that follows (nothing when not a terminal).
void SetTextColor(uint8_t color);

// Sets the window title (OSC 0, only on a terminal; control characters are
// left out) and keeps it for ConsoleTitle.
void SetConsoleTitle(std::string_view title);
// The last title set, also when it could not be shown.
std::string ConsoleTitle();
// Saves the terminal's own title on its title stack (only on a terminal;
// terminals without a stack ignore it).
void PushConsoleTitle();
// Puts back the title saved by PushConsoleTitle and keeps `restored` as the
// title ConsoleTitle gives.
void PopConsoleTitle(std::string_view restored);

// Writes the bytes to standard output and flushes.
void WriteOut(std::string_view text);

}  // namespace platform
