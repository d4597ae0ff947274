// The console's command words, their parameters and the parsed command record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppCore/Types.h"

enum class TCommandsNames : uint8_t {
    badcommand = 0,
    help = 1,
    node = 2,
    check = 3,
    update = 4,
    quit = 5,
    createwallet = 6,
    openwallet = 7,
    getwalletlist = 8,
    createtoken = 9,
    createtransfer = 10,
    whoami = 11,
    getbalance = 12,
    buyqm = 13,
    domining = 14,
    doeasybuyqm = 15,
    checkbc = 16,
    regservice = 17,
    newservicedata = 18,
    restorewallet = 19,
    setpassword = 20,
    generatewallet = 21,
    registrationwallet = 22,
};

inline constexpr size_t CommandsNamesCount = 23;

// The word of a value (also its name in log and console texts).
std::string_view CommandWord(TCommandsNames name);
// The value whose word is exactly `word`; none for any other text.
std::optional<TCommandsNames> CommandByWord(std::string_view word);

struct TParametr {
    std::string Name;  // the key without its leading "-"
    std::string Value;
    bool operator==(const TParametr&) const = default;
};

// An empty record is badcommand with no parameters.
struct TCommandData {
    TCommandsNames CommandName = TCommandsNames::badcommand;
    std::vector<TParametr> Parametrs;  // in the order of the line
    void Clear() {
        CommandName = TCommandsNames::badcommand;
        Parametrs.clear();
    }
};

// Name, Value, Name, Value, ... in the order parsed: what the handler receives.
TStrings FlattenParametrs(const TCommandData& Data);
// Wipes every parameter's text (it may be a password) and clears Data.
void WipeCommandData(TCommandData& Data) noexcept;
