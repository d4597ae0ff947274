// A command handler whose web and GUI command sets answer from a script: per
// command code the answer to give (an array of texts), or none at all. Every
// call is recorded as "code[arg|arg|...]" ("gui" before the code for the GUI
// set).
#pragma once

#include <map>
#include <optional>
#include <string>

#include "support/NullHandler.h"

class TScriptedHandler : public TNullHandler {
public:
    std::map<uint8_t, std::optional<TStrings>> Answers;  // a missing code answers nothing
    TStrings Calls;

    void HandleGUICommand(uint8_t Command, const TStrings& Args, TCallBack ACallback) override {
        Answer("gui", Command, Args, ACallback);
    }
    void HandleWebDataControl(uint8_t Command, const TStrings& Args, TCallBack ACallback) override {
        Answer("", Command, Args, ACallback);
    }

private:
    void Answer(const std::string& set, uint8_t code, const TStrings& args, const TCallBack& cb) {
        std::string line = set + std::to_string(code) + "[";
        for (size_t i = 0; i < args.size(); ++i) line += (i ? "|" : "") + args[i];
        Calls.push_back(line + "]");
        const auto it = Answers.find(code);
        if (it != Answers.end() && it->second) cb(*it->second);
    }
};
