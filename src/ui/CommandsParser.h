// The table of command patterns, one per command word: turns the words of one
// console line into a command record.
#pragma once

#include <array>
#include <memory>

#include "AppCore/Types.h"
#include "ui/CommandLinePattern.h"
#include "ui/CommandTypes.h"

class TCommandsParser {
public:
    TCommandsParser();

    // The first word, lower-cased (ASCII letters), names the command; its
    // pattern parses the words. Data becomes badcommand with no parameters
    // for an unknown word, the word "badcommand" itself (both with an alert
    // line in the UI log), words the pattern refuses and any failure. True
    // when Data names a command other than badcommand. Never throws.
    bool TryParse(TCommandData& Data, const TStrings& Args) const;

private:
    std::array<std::unique_ptr<TCommandLinePattern>, CommandsNamesCount> Commands;
};
