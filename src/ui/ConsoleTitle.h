// The console window title: the start-up title and the modes of setting a new
// one.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

enum TModeTitle : uint8_t { mtDefault = 0, mtWithOld = 1, mtOnlyNew = 2, mtOnlyOld = 3 };

class TConsoleTitle {
public:
    // Where titles go: Set shows one, Push saves the terminal's own title
    // before the first one this program shows, Pop puts it back (and names the
    // title then in effect).
    struct Output {
        std::function<void(std::string_view)> Set;
        std::function<void()> Push;
        std::function<void(std::string_view)> Pop;
    };
    // Titles longer than this many characters are cut.
    static constexpr size_t MaxLength = 255;

    // `startTitle` is the title found at start (Linux cannot read it, so the
    // program passes the empty text); titles go to the terminal.
    explicit TConsoleTitle(std::string_view startTitle = {});
    TConsoleTitle(std::string_view startTitle, Output out);

    // The new title is FConsoleTitle + text (mtDefault and any value outside
    // the modes), FShortTitle + text (mtWithOld), the text (mtOnlyNew) or
    // FConsoleTitle (mtOnlyOld, which puts the terminal's own title back and
    // writes nothing when no title was shown since the last mtOnlyOld).
    void SetTitle(std::string_view text, uint8_t AModeTitle);

    std::string ConsoleTitle() const;
    std::string ShortTitle() const;
    std::string LastTitle() const;
    // Local time of the last SetTitle as "[yyyymmdd_hhnnss]"; empty before.
    std::string DateTime() const;
    // FDateTime + FConsoleTitle + LF + FLastTitle, as printed at program end.
    std::string FinalText() const;

private:
    mutable std::mutex FCSCConsoleTitle;
    Output out_;
    std::string FConsoleTitle;
    std::string FShortTitle;
    std::string FDateTime;
    std::string FLastTitle;
    bool pushed_ = false;  // the terminal's own title is on its stack
};

// The program's title. Made on first use; at program end it puts the
// start-up title back, after printing the finalization lines when the
// program was started without command-line words.
TConsoleTitle& AppConsoleTitle();
