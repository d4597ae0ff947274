/*
 * Maps command words to enum values and back through one table indexed by the enum's number. It
 * also prepares a parsed record's parameters as a flat list for a handler and wipes the record
 * after use.
 */
#include "ui/CommandTypes.h"

#include <array>

#include "platform/Wipe.h"

namespace {

// The order must follow TCommandsNames: createtoken is 9 and stands at index 9. A word left out
// would still compile, shifting those after it and leaving an empty one at the end.
constexpr std::array<std::string_view, CommandsNamesCount> Words = {
    "badcommand",  "help",      "node",          "check",         "update",        "quit",
    "createwallet", "openwallet", "getwalletlist", "createtoken",   "createtransfer", "whoami",
    "getbalance",  "buyqm",     "domining",      "doeasybuyqm",   "checkbc",       "regservice",
    "newservicedata", "restorewallet", "setpassword", "generatewallet", "registrationwallet",
};

}  // namespace

std::string_view CommandWord(TCommandsNames name) {
    const auto i = static_cast<size_t>(name);
    return i < Words.size() ? Words[i] : std::string_view();
}

std::optional<TCommandsNames> CommandByWord(std::string_view word) {
    for (size_t i = 0; i < Words.size(); ++i)
        if (Words[i] == word) return static_cast<TCommandsNames>(i);
    return std::nullopt;
}

void WipeCommandData(TCommandData& Data) noexcept {
    // The texts are wiped before Clear, which would otherwise release them with their bytes
    // intact.
    for (TParametr& p : Data.Parametrs) {
        platform::WipeText(p.Name);
        platform::WipeText(p.Value);
    }
    Data.Clear();
}

TStrings FlattenParametrs(const TCommandData& Data) {
    TStrings out;
    out.reserve(2 * Data.Parametrs.size());
    for (const auto& p : Data.Parametrs) {
        out.push_back(p.Name);
        out.push_back(p.Value);
    }
    return out;
}
