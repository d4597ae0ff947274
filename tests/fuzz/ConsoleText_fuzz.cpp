// Console lines and text from peers: parsing a line never crashes and gives a
// known command; escaped text never holds a control character other than CR,
// LF and tab, and no C1 control in UTF-8 form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "AppCore/Types.h"
#include "ui/CommandsParser.h"
#include "ui/ConsoleText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    static const TCommandsParser parser;
    TCommandData parsed;
    const bool known = parser.TryParse(parsed, SplitWords(text));
    if (known == (parsed.CommandName == TCommandsNames::badcommand)) std::abort();
    if (static_cast<size_t>(parsed.CommandName) >= CommandsNamesCount) std::abort();

    const std::string shown = EscapeConsoleText(text);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F) std::abort();
        // A C1 control in UTF-8 form (C2 80 to C2 9F) never passes.
        if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) <= 0x9F &&
            static_cast<unsigned char>(shown[i + 1]) >= 0x80)
            std::abort();
    }
    return 0;
}
