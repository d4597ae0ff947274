/*
 * Turns the words of one line into a command record. The lower-cased first word selects a slot in
 * a table of patterns filled by the constructor, and that pattern fills the record, which is left
 * cleared on each path that returns false.
 */
#include "ui/CommandsParser.h"

#include <cstdlib>
#include <exception>
#include <mutex>

#include "AppCore/Logs.h"
#include "platform/Console.h"

namespace {

void FinishParserCommand() {
    if (ProgramArgs.empty()) platform::WriteOut("finalization UI.ParserCommand\n");
}

std::string AsciiLower(std::string_view word) {
    std::string out(word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

TCommandsParser::TCommandsParser() {
    static std::once_flag finishing;
    // Registered once per process however many parsers are made, so the finalization line is not
    // repeated.
    std::call_once(finishing, [] { std::atexit(FinishParserCommand); });
    for (size_t i = 0; i < CommandsNamesCount; ++i)
        Commands[i] = TCommand::WithName(CommandWord(static_cast<TCommandsNames>(i)));
}

bool TCommandsParser::TryParse(TCommandData& Data, const TStrings& Args) const {
    Data.Clear();
    try {
        const auto name = Args.empty() ? std::nullopt : CommandByWord(AsciiLower(Args[0]));
        if (!name || *name == TCommandsNames::badcommand) {
            UILog.DoAlert("TCommandsNames ", "BadCommand");
            return false;
        }
        const auto& pattern = Commands[static_cast<size_t>(*name)];
        // A slot is null when its pattern could not be made; the word is then refused like a line
        // the pattern rejects.
        if (!pattern || !pattern->TryParse(Args, Data)) {
            Data.Clear();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        UILog.DoError("TCommandsParser.TryParse", e.what());
        Data.Clear();
        return false;
    }
}
