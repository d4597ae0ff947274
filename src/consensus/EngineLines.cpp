// The engine's console lines and the console title.
#include <cstdio>
#include <stdexcept>

#include "AppCore/Meta.h"
#include "AppCore/Types.h"
#include "consensus/ConsensusCore.h"
#include "consensus/ValueHelpers.h"
#include "platform/Clock.h"
#include "platform/Console.h"

namespace {

constexpr uint8_t TitleWithOld = 1;  // the title mode that keeps the start-up title in front

// The search is case-sensitive and also matches inside longer words.
bool HasAny(std::string_view AText, std::initializer_list<std::string_view> AWords) {
    for (std::string_view w : AWords)
        if (AText.find(w) != std::string_view::npos) return true;
    return false;
}

// The local time of printing as 09:05:03.007.
std::string PrintTime() { return platform::FormatDateTime(platform::NowLocal(), "hh:nn:ss.zzz"); }

}  // namespace

// An explicit colour wins unexamined. Otherwise the order of the tests decides: "OK !!!" holds
// marks of two groups and becomes tcError because that group is tried first. The blanks in " NO "
// and " NOT " keep words such as "NODE" from matching.
uint8_t TConsensusCore2::ColorOfText(std::string_view AData, uint8_t AColor) {
    if (AColor != tcDefault) return AColor;
    if (HasAny(AData, {"ERROR", " NOT ", " NO ", "!!!", "---", "Disconnect"})) return tcError;
    if (HasAny(AData, {"OK", "+++"})) return tcSuccesful;
    if (HasAny(AData, {"SetOrator:", "START", "STOP"})) return tcAlert;
    return tcDefault;
}

void TConsensusCore2::Msg(const std::string& AData, uint8_t AColor) {
    const uint8_t color = ColorOfText(AData, AColor);
    // The procedure keeps what it reads alive itself: the engine may be gone
    // when the main thread prints the line.
    std::shared_ptr<IEngineConsole> console = FParts.Console;
    std::shared_ptr<std::atomic<uint64_t>> iteration = FIterationShared;
    if (!console) return;
    try {
        // The closure owns copies of all it needs. Time and iteration number are read when the
        // line is printed, so they can be later than the call of Msg.
        FQueue.Post([console, iteration, AData, color] {
            console->WriteLine(" [" + PrintTime() + "][" + std::to_string(iteration->load()) + "]" + AData, color);
        });
    } catch (...) {
        // When the first Post throws, a shorter line without the iteration number, marked "*", is
        // tried once. If that throws too, the line is dropped and the caller notices nothing.
        try {
            FQueue.Post([console, AData, color] { console->WriteLine("*[" + PrintTime() + "] " + AData, color); });
        } catch (...) {
        }
    }
}

std::string TConsensusCore2::UpTime() const {
    const int64_t now = platform::UnixSecondsNow();
    // Rounds down for negative values too, where plain division would round towards zero: -1500 ms
    // gives -1 - 1 = -2 seconds.
    const int64_t start = FStartTime / 1000 - (FStartTime % 1000 < 0);
    // A clock set back behind the start time shows zero instead of a negative time.
    const int64_t seconds = now > start ? now - start : 0;
    char text[48];
    // Days are not limited to two digits: 93784 seconds print as "1 02:03:04".
    std::snprintf(text, sizeof text, "%lld %02d:%02d:%02d", static_cast<long long>(seconds / 86400),
                  static_cast<int>(seconds % 86400 / 3600), static_cast<int>(seconds % 3600 / 60),
                  static_cast<int>(seconds % 60));
    return text;
}

std::string TConsensusCore2::ConsoleHeaderText() {
    std::string text = " | Node v" + GetVersion() + "S" + " " + TNETName(FConfig.FTypeNet);
    text += " [ID: " + std::to_string(FValID.load()) + "]";
    text += " [UpTime: " + UpTime() + "]";
    if (FConfig.FServer) text += " [API]";
    text += " [CntBlock: " + std::to_string(FMainChainCount.load()) + "]";
    const TArrayOfUInt64 enabled = IDList(TIDList::Enable);
    // Before the first iteration, or with an empty enable list, there is no validator count to
    // show. Later a "*" after the count tells that this node's own id is in that list.
    if (enabled.Data.empty() || FIDIteration.load() == 0)
        text += " [V: -]";
    else
        text += " [V: " + std::to_string(FCountValidators.load()) + (enabled.Exists(FValID.load()) ? "*" : "") + "]";
    if (Orator())
        text += " [ORATOR]";
    else
        text += " [" + IDToStr(FOratorID.load()) + "]";
    if (FParts.Chain) {
        // This is the count computed last, so drawing the title starts no new count; zero or a
        // negative value leaves the part out.
        const int32_t trx = FParts.Chain->CacheTrxCount();
        if (trx > 0) text += "[Trx: " + std::to_string(trx) + "]";
    }
    return text;
}

void TConsensusCore2::SetConsoleHeader() {
    // The title is only decoration: a throw while building or setting it leaves the old title in
    // place.
    try {
        if (FParts.Console) FParts.Console->SetTitle(ConsoleHeaderText(), TitleWithOld);
    } catch (...) {
    }
}
