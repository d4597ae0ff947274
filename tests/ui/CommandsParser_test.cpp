/*
 * Sends typed lines through SplitWords, the parser and RunCommand, then compares what reaches the
 * recording handler: a numeric code and a flat list of argument names and values. Words handled
 * locally must send nothing, while refused words arrive as code 252 and may also leave a log
 * entry. The last test needs no UI and checks the mapping between words and enum values on its
 * own.
 */
#include <gtest/gtest.h>

#include "support/TempFolder.h"
#include "ui/CommandsParser.h"
#include "UIFixture.h"

namespace {

class CommandTable : public UIFixture {
protected:
    // Splits and parses the line as the reader does and runs the command.
    void RunLine(const std::string& line) {
        // The data is new for each line, so no argument carries over from the one before.
        // RunCommand is called whatever TryParse made of the line, which lets the rows for refused
        // words reach the handler too.
        TCommandData data;
        parser.TryParse(data, SplitWords(line));
        ui.RunCommand(data);
    }
    TCommandsParser parser;
};

TEST_F(CommandTable, LinesReachTheHandlerAsCodeAndFlatArguments) {
    struct Case {
        std::string line;
        int code;
        TStrings args;
    };
    // The blanks matter in these rows. Two blanks after "-wa" give it an empty value and "A" is
    // dropped, whereas "-d" of newservicedata takes the rest of the line, inner blanks and "-x"
    // included, unless "-x" follows it directly. A "-t" before another name is kept with an empty
    // value, but a lone "-t" at the end vanishes.
    const Case cases[] = {
        {"createwallet -p pw", 0, {"p", "pw"}},
        {"openwallet -wa A -p B", 1, {"wa", "A", "p", "B"}},
        {"getwalletlist", 2, {}},
        {"createtoken -n N -sn SYM -d 8 -v 100", 3, {"n", "N", "sn", "SYM", "d", "8", "v", "100"}},
        {"createtransfer -t -to X -v 5", 4, {"t", "", "to", "X", "v", "5"}},
        {"whoami", 5, {}},
        {"getbalance -t all", 6, {"t", "all"}},
        {"getbalance -t", 6, {}},
        {"buyqm", 7, {}},
        {"doeasybuyqm", 8, {}},
        {"checkbc", 9, {}},
        {"regservice -ns S", 10, {"ns", "S"}},
        {"restorewallet", 11, {}},
        {"setpassword -p x", 12, {"p", "x"}},
        {"newservicedata -ns S -d hello  -x world", 13, {"ns", "S", "d", "hello  -x world"}},
        {"newservicedata -ns S -d -x", 13, {"ns", "S", "d", ""}},
        {"newservicedata -d  a ", 13, {"d", "a"}},
        {"domining", 253, {}},
        {"openwallet x -wa A", 1, {"wa", "A"}},
        {"openwallet -wa  A", 1, {"wa", ""}},
        {"update", 252, {}},
        {"update -x y", 252, {"x", "y"}},
        {"generatewallet", 252, {}},
        {"registrationwallet", 252, {}},
        {"badcommand", 252, {}},
        {"OpenWallet -wa A -p B", 252, {}},
        {"Help", 252, {}},
        {"  help", 252, {}},
        {"nosuchword -a b", 252, {}},
    };
    for (const auto& c : cases) {
        RunLine(c.line);
        const auto calls = handler->Calls();
        ASSERT_FALSE(calls.empty()) << c.line;
        EXPECT_EQ(calls.back(), (HandlerCall{c.code, c.args})) << c.line;
    }
    // Comparing only the last call would miss a line that sent nothing after an equal row, as
    // among the 252 rows, or one that sent two calls. The total catches both.
    EXPECT_EQ(handler->Calls().size(), std::size(cases));
}

TEST_F(CommandTable, LocalWordsSendNoCode) {
    for (const char* line : {"help", "node", "check", "HELP"}) RunLine(line);
    // "HELP" is found by its lower-cased word but refused by the exact match.
    EXPECT_EQ(handler->Calls(), (std::vector<HandlerCall>{{252, {}}}));
}

TEST_F(CommandTable, UnknownWordsAndTheWordBadcommandAreLogged) {
    TempFolder tmp;
    LogCapture log(UILog, tmp.path);
    RunLine("badcommand");
    RunLine("nosuch secret");
    RunLine("OpenWallet -wa A");
    const TStrings logged = log.Lines();
    // Three refused lines leave two entries, as a known word in the wrong case is not logged. The
    // arguments of an unknown word must stay out of the log, hence the search for "secret".
    ASSERT_EQ(logged.size(), 2u);
    for (const auto& line : logged) {
        EXPECT_NE(line.find("[TCommandsNames ][lsAllert][Message: BadCommand]"), std::string::npos) << line;
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
}

TEST(CommandWords, NamesAndValuesMapBothWays) {
    // The cast covers the values from 0 to CommandsNamesCount - 1, so the enum has to stay free of
    // gaps for each name to be tested.
    for (size_t i = 0; i < CommandsNamesCount; ++i) {
        const auto name = static_cast<TCommandsNames>(i);
        EXPECT_EQ(CommandByWord(CommandWord(name)), name) << i;
    }
    EXPECT_EQ(CommandWord(TCommandsNames::newservicedata), "newservicedata");
    EXPECT_EQ(CommandByWord("Help"), std::nullopt);
    EXPECT_EQ(CommandByWord(""), std::nullopt);
}

}  // namespace
