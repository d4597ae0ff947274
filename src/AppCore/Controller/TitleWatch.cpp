#include "AppCore/Controller/TitleWatch.h"

#include "platform/Pause.h"

#include <cstdio>
#include <exception>

#include "AppCore/Meta.h"
#include "platform/Console.h"
#include "ui/ConsoleTitle.h"

std::string UpTimeText(int64_t AElapsedMs) {
    if (AElapsedMs < 0) AElapsedMs = 0;
    const int64_t s = AElapsedMs / 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld %02lld:%02lld:%02lld", static_cast<long long>(s / 86400),
                  static_cast<long long>(s % 86400 / 3600), static_cast<long long>(s % 3600 / 60),
                  static_cast<long long>(s % 60));
    return buf;
}

std::string TitleText(const TTitleFacts& F) {
    std::string t = " | Node v" + GetVersion() + " " + F.NetName;
    if (F.WalletID != 0 && F.WalletID != ~uint64_t{0})
        t += " [ID: " + std::to_string(F.WalletID) + "]";
    else
        t += " [ID: -]";
    t += " [UpTime: " + UpTimeText(F.UpTimeMs) + "]";
    if (F.API) t += " [API]";
    if (F.CountBlocks) t += " [CntBlock: " + std::to_string(*F.CountBlocks) + "]";
    return t;
}

TTitleWatch::TTitleWatch(TTitlePorts APorts, std::function<bool()> ARestartOnTimeout)
    : P(std::move(APorts)), FRestart(std::move(ARestartOnTimeout)) {}

void TTitleWatch::Run(std::stop_token AStop) {
    FLastChange = P.MonoNow();
    try {
        while (!AStop.stop_requested() && !P.Terminating()) {
            if (!Pass(AStop)) return;
        }
    } catch (...) {
        // The loop ends silently; the node runs on without a title.
    }
}

bool TTitleWatch::Pass(const std::stop_token& AStop) {
    if (!P.EngineActive()) {
        const std::string text = TitleText(P.Facts());
        if (P.Terminating())
            P.SetTitle("", mtOnlyOld);
        else if (!P.EngineActive())
            P.SetTitle(text, mtDefault);
    } else {
        if (FLastIteration == 0) {
            const uint64_t first = P.IDIteration();
            if (first != 0) {
                FLastIteration = first;
                P.Log("START ConsensusCore");
                if (!P.Sleep(1000, AStop)) return false;
                FLastChange = P.MonoNow();
            }
        }
        const uint64_t current = P.IDIteration();
        if (P.DefaultOrator() && FLastIteration != 0 && current != 0) {
            if (current == FLastIteration) {
                P.Log("ConsensusCore WAIT IDIteration: " + std::to_string(current));
                if (P.MonoNow() > FLastChange + platform::ScaledMillis(StallMs)) {
                    Stall(current);
                    return false;
                }
            } else {
                FLastIteration = current;
                FLastChange = P.MonoNow();
            }
            if (!P.Sleep(platform::ScaledMillis(10000), AStop)) return false;
        }
    }
    return P.Sleep(1000, AStop);
}

void TTitleWatch::Stall(uint64_t AIteration) {
    const std::string text = " <<< TIMEOUT >>> IDIteration: " + std::to_string(AIteration);
    P.Show(text, tcError);
    P.Log(text);
    if (FRestart()) P.OnStall();
}
