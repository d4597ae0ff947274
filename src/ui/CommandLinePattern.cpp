/*
 * Turns the words of a command line into key and value pairs for the one command a pattern is
 * named after. TryParse holds at most one open key: a word starting with '-' opens it, and the
 * next word without '-' becomes its value. For example, `-a 1 -b -c 2` gives a=1, b empty and c=2.
 */
#include "ui/CommandLinePattern.h"

#include <exception>

#include "AppCore/Logs.h"

namespace {
bool IsKey(const std::string& word) { return !word.empty() && word[0] == '-'; }
}  // namespace

TCommandLinePattern::TCommandLinePattern(std::string_view AName) : FName(AName) {
    if (const auto name = CommandByWord(FName)) FCommand = *name;
}

bool TCommandLinePattern::TryParse(const TStrings& Args, TCommandData& Data) const {
    Data.Clear();
    try {
        if (Args.empty() || Args[0] != FName) return false;
        Data.CommandName = FCommand;
        // Room for every word at once: a growing vector would leave copies
        // of short words (a password) behind in the storage it frees.
        Data.Parametrs.reserve(Args.size());
        const bool restIsData = FCommand == TCommandsNames::newservicedata;
        bool pending = false;
        std::string key;
        for (size_t i = 1; i < Args.size(); ++i) {
            const std::string& word = Args[i];
            if (!pending) {
                if (IsKey(word)) {
                    key = word.substr(1);
                    pending = true;
                }
                continue;
            }
            // A word with '-' is taken as a key even where a value is expected: `-a -5` gives a an
            // empty value and opens key 5.
            if (IsKey(word)) {
                Data.Parametrs.push_back({std::move(key), std::string()});
                key = word.substr(1);
                continue;
            }
            // From here on '-' has no meaning: `-d x -y z` gives d the single value "x -y z", the
            // words joined by one space each. The first data word has already passed the key check
            // above.
            if (restIsData && key == "d") {
                std::string rest;
                for (size_t k = i; k < Args.size(); ++k) {
                    rest += Args[k];
                    rest += ' ';
                }
                Data.Parametrs.push_back({std::move(key), TrimText(rest)});
                pending = false;
                break;
            }
            Data.Parametrs.push_back({std::move(key), word});
            key.clear();
            pending = false;
        }
        return true;
    } catch (const std::exception& e) {
        UILog.DoError("TCommandLinePattern.TryParse", e.what());
        // Pairs collected before the exception are dropped, so a failed parse hands out no partial
        // command.
        Data.Clear();
        return false;
    }
}

// Gives a null pointer when construction throws, so the caller has to test the result.
std::unique_ptr<TCommandLinePattern> TCommand::WithName(std::string_view AName) {
    try {
        return std::make_unique<TCommandLinePattern>(AName);
    } catch (const std::exception& e) {
        UILog.DoError("TCommand.WithName: " + EscapeForLog(AName), e.what());
        return nullptr;
    }
}
