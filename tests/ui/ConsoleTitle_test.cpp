/*
 * Checks how TConsoleTitle cuts and combines its titles and which terminal calls result. The log
 * turns the set, push and pop callbacks into strings in one list, so their order and number can be
 * compared without a terminal. Constructing the object must call none of them; the first title
 * shown saves the terminal's own, and going back to the old title restores it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ConsoleTitle.h"

namespace {

// What the title object does to the terminal, in order.
struct TitleLog {
    std::vector<std::string> calls;
    TConsoleTitle::Output Output() {
        return {[this](std::string_view t) { calls.push_back("set " + std::string(t)); },
                [this] { calls.push_back("push"); },
                [this](std::string_view t) { calls.push_back("pop " + std::string(t)); }};
    }
};

TEST(ConsoleTitle, StartTitleAndShortTitle) {
    struct Case {
        std::string start;
        std::string consoleTitle;
        std::string shortTitle;
    };
    const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
    const std::string twentyFive(25, 'q');
    // Each letter takes two bytes, so substr(10) below drops five letters. Counting bytes instead
    // of characters would cut this title in a different place.
    const std::string cyrillic30 = [] {
        std::string s;
        for (int i = 0; i < 30; ++i) s += "\xd0\x96";
        return s;
    }();
    // The title ends before the first " | " and holds at most 255 characters. A short title of 25
    // characters stays whole, while one of 30 loses its first five and gets ".." in front, 27 in
    // all.
    const Case cases[] = {
        {"Word | more | text", "Word", "Word"},
        {thirty, thirty, ".." + thirty.substr(5)},
        {twentyFive, twentyFive, twentyFive},
        {twentyFive + " | x", twentyFive, twentyFive},
        {cyrillic30, cyrillic30, ".." + cyrillic30.substr(10)},
        {"", "", ""},
        {std::string(300, 'z'), std::string(255, 'z'), ".." + std::string(25, 'z')},
    };
    for (const auto& c : cases) {
        TitleLog log;
        const TConsoleTitle title(c.start, log.Output());
        EXPECT_EQ(title.ConsoleTitle(), c.consoleTitle) << c.start;
        EXPECT_EQ(title.ShortTitle(), c.shortTitle) << c.start;
        EXPECT_TRUE(log.calls.empty());
    }
}

TEST(ConsoleTitle, ModesBuildTheTitleAndTheTerminalTitleIsPutBack) {
    TitleLog log;
    TConsoleTitle title("a-very-long-console-title-of-30 | x", log.Output());
    // The part before " | " has 31 characters, so the first six, "a-very", give way to "..".
    ASSERT_EQ(title.ShortTitle(), "..-long-console-title-of-30");
    struct Case {
        uint8_t mode;
        std::string last;
    };
    // The value 77 stands for an unknown mode and must give the same title as mtDefault.
    const Case cases[] = {
        {mtDefault, "a-very-long-console-title-of-30 node"},
        {mtWithOld, "..-long-console-title-of-30 node"},
        {mtOnlyNew, " node"},
        {77, "a-very-long-console-title-of-30 node"},
    };
    for (const auto& c : cases) {
        title.SetTitle(" node", c.mode);
        EXPECT_EQ(title.LastTitle(), c.last) << int(c.mode);
    }
    // The time differs from run to run, so only the length of the stamp is compared.
    EXPECT_EQ(title.DateTime().size(), std::string("[yyyymmdd_hhnnss]").size());
    // In this mode the text passed in is ignored, and the terminal gets a pop instead of a set.
    title.SetTitle("ignored", mtOnlyOld);
    EXPECT_EQ(title.LastTitle(), "a-very-long-console-title-of-30");
    // The terminal's own title is saved once, before the first title, and put back.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"push", "set a-very-long-console-title-of-30 node",
                                                   "set ..-long-console-title-of-30 node", "set  node",
                                                   "set a-very-long-console-title-of-30 node",
                                                   "pop a-very-long-console-title-of-30"}));
    EXPECT_EQ(title.FinalText(), title.DateTime() + "a-very-long-console-title-of-30\na-very-long-console-title-of-30");

    // Put back when no title was shown: the terminal's own title is left as it is.
    TitleLog fresh;
    TConsoleTitle untouched("start", fresh.Output());
    // With no push before it there is nothing to pop, so the terminal is not called although the
    // last title is still updated.
    untouched.SetTitle("", mtOnlyOld);
    EXPECT_TRUE(fresh.calls.empty());
    EXPECT_EQ(untouched.LastTitle(), "start");
}

TEST(ConsoleTitle, TitlesAreCutAndCarryNoControlCharacters) {
    TitleLog log;
    TConsoleTitle title("", log.Output());
    title.SetTitle(std::string(300, 'n'), mtOnlyNew);
    EXPECT_EQ(title.LastTitle(), std::string(255, 'n'));
    // Raw ESC and BEL bytes could end the title sequence early and start another, so they must
    // arrive as visible text.
    title.SetTitle("tok\x1b]0;evil\x07", mtOnlyNew);
    EXPECT_EQ(log.calls.back(), "set tok\\x1B]0;evil\\x07");
}

}  // namespace
