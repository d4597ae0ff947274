/*
 * Composes the window title from a fixed start title, its shortened form and new text, and sends
 * it out through three replaceable functions. SetTitle does the work under a lock: it stores the
 * title unescaped and shows an escaped copy. The first title shown pushes the terminal's own, and
 * mtOnlyOld pops it; an exit handler makes that last call at program end.
 */
#include "ui/ConsoleTitle.h"

#include <cstdlib>

#include "AppCore/Types.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "ui/ConsoleText.h"

namespace {

constexpr size_t ShortLength = 25;

TConsoleTitle::Output TerminalOutput() {
    return {[](std::string_view t) { platform::SetConsoleTitle(t); }, [] { platform::PushConsoleTitle(); },
            [](std::string_view t) { platform::PopConsoleTitle(t); }};
}

std::string Cut(std::string_view text) { return std::string(Utf8First(text, TConsoleTitle::MaxLength)); }

}  // namespace

TConsoleTitle::TConsoleTitle(std::string_view startTitle) : TConsoleTitle(startTitle, TerminalOutput()) {}

TConsoleTitle::TConsoleTitle(std::string_view startTitle, Output out) : out_(std::move(out)) {
    const std::string found = Cut(startTitle);
    const size_t bar = found.find(" | ");
    // Only the part before the first bar is kept: "Node | main" gives "Node". Without a bar, find
    // returns npos and the whole text stays.
    FConsoleTitle = found.substr(0, bar);
    // A title of 40 characters becomes ".." and its last 25, so 27 in all.
    FShortTitle = Utf8Length(FConsoleTitle) <= ShortLength ? FConsoleTitle
                                                            : ".." + std::string(Utf8Last(FConsoleTitle, ShortLength));
}

void TConsoleTitle::SetTitle(std::string_view text, uint8_t AModeTitle) {
    std::lock_guard lock(FCSCConsoleTitle);
    switch (AModeTitle) {
        // The sum is cut, since a base within the limit can pass it once text is added.
        case mtWithOld: FLastTitle = Cut(FShortTitle + std::string(text)); break;
        case mtOnlyNew: FLastTitle = Cut(text); break;
        case mtOnlyOld: FLastTitle = FConsoleTitle; break;
        default: FLastTitle = Cut(FConsoleTitle + std::string(text)); break;
    }
    // A title is text of ours and of peers (token names): it never carries
    // control characters to the terminal.
    const std::string shown = EscapeConsoleText(FLastTitle);
    if (AModeTitle == mtOnlyOld) {
        // A terminal whose title this program never set still shows its own.
        if (pushed_) {
            out_.Pop(shown);
            pushed_ = false;
        }
    } else {
        // Pushed once until the next Pop, so what is saved is the terminal's title and not one
        // this program set.
        if (!pushed_) {
            out_.Push();
            pushed_ = true;
        }
        out_.Set(shown);
    }
    FDateTime = platform::FormatDateTime(platform::NowLocal(), "[yyyymmdd_hhnnss]");
}

std::string TConsoleTitle::ConsoleTitle() const {
    std::lock_guard lock(FCSCConsoleTitle);
    return FConsoleTitle;
}

std::string TConsoleTitle::ShortTitle() const {
    std::lock_guard lock(FCSCConsoleTitle);
    return FShortTitle;
}

// Like the other getters, returns a copy made under the lock, so a SetTitle on another thread
// cannot change the text while the caller reads it.
std::string TConsoleTitle::LastTitle() const {
    std::lock_guard lock(FCSCConsoleTitle);
    return FLastTitle;
}

std::string TConsoleTitle::DateTime() const {
    std::lock_guard lock(FCSCConsoleTitle);
    return FDateTime;
}

std::string TConsoleTitle::FinalText() const {
    std::lock_guard lock(FCSCConsoleTitle);
    return FDateTime + FConsoleTitle + "\n" + FLastTitle;
}

namespace {

void FinishConsoleTitle() {
    TConsoleTitle& title = AppConsoleTitle();
    if (ProgramArgs.empty()) {
        platform::WriteOut("finalization App.ConsoleTitle\n");
        // Printed before the SetTitle below, which would replace the last title and its time.
        platform::WriteOut(EscapeConsoleText(title.FinalText()) + "\n");
    }
    title.SetTitle("", mtOnlyOld);
}

}  // namespace

TConsoleTitle& AppConsoleTitle() {
    // Registered after the title exists, so it runs before the title goes away.
    static TConsoleTitle title;
    static const bool finishing = std::atexit(FinishConsoleTitle) == 0;
    (void)finishing;
    return title;
}
