// The line "finalization <name>" a part of the node prints at program end when
// the program was started without command-line words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "AppCore/Types.h"

// A part's name as a template argument: each name is registered once.
template <size_t N>
struct TFinalizationName {
    char Text[N];
    constexpr TFinalizationName(const char (&AText)[N]) { std::copy_n(AText, N, Text); }
};

// Registers the part's line at the first call (later calls do nothing). Made
// when the first object of the part is made, so it runs before the globals it
// reads are destroyed.
template <TFinalizationName Name>
void RegisterFinalization() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::atexit([] {
            if (!ProgramArgs.empty()) return;
            std::printf("finalization %s\n", Name.Text);
            std::fflush(stdout);
        });
    });
}
