// One command word's pattern: accepts the words of a line that begin with
// that word and collects the key and value pairs that follow it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "AppCore/Types.h"
#include "ui/CommandTypes.h"

class TCommandLinePattern {
public:
    explicit TCommandLinePattern(std::string_view AName);
    virtual ~TCommandLinePattern() = default;

    // Word 0 must equal the pattern's word exactly. A word that begins with
    // "-" is a key (without the "-"), the word after it its value; a key
    // followed by another key gets an empty value; words outside a pair are
    // ignored and a key left at the end is dropped. For newservicedata the
    // value of key "d" is the rest of the line. False, with Data left cleared,
    // when the words are not this command.
    virtual bool TryParse(const TStrings& Args, TCommandData& Data) const;

    const std::string& Name() const { return FName; }

private:
    std::string FName;
    TCommandsNames FCommand = TCommandsNames::badcommand;
};

struct TCommand {
    // A pattern for the word; none (with a UI log line) when it cannot be made.
    static std::unique_ptr<TCommandLinePattern> WithName(std::string_view AName);
};
