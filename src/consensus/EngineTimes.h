// Every time-out, pause and limit of the consensus engine, in milliseconds.
//
// The long waits of the step machine and of the activation loop are divided
// by the process-wide divisor (platform::ScaledMillis) where they are used;
// the waits that bound one operation (a broadcast, a connect) and the short
// pauses between two actions are not.
#pragma once

#include <cstdint>

#include "platform/Pause.h"

namespace EngineTimes {

// Scaled by the divisor.
inline constexpr int64_t ManagmentStartMs = 15000;   // the step machine's first pause
inline constexpr int64_t ManagmentPassMs = 1000;     // between two passes of the step machine
inline constexpr int64_t Step1WaitMs = 5000;         // step 1 collects node-enable answers this long
inline constexpr int64_t StepTimeoutMs = 15000;      // steps 2 to 5 wait at most this long for their flags
inline constexpr int64_t Step5PerBlockMs = 600;      // step 5 waits this much longer per announced block
inline constexpr int64_t StallMs = 300000;           // a step this old restarts the iteration
inline constexpr int64_t BanReloadMs = 60000;        // the default orator rereads the ban list this often
inline constexpr int64_t PingIdleMs = 120000;        // no consensus frame this long: ping the default orator
inline constexpr int64_t PingQuietMs = 9000;         // pause after a ping
inline constexpr int64_t BlackListLifeMs = 300000;   // a black list non-empty this long is emptied
inline constexpr int64_t ConnectedListLifeMs = 120000;  // the same for the connected list
inline constexpr int64_t UpkeepPassMs = 1000;        // between two passes of the upkeep loop
inline constexpr int64_t EventConnectFirstMs = 1000;   // EventConnect: before it looks again
inline constexpr int64_t EventConnectSecondMs = 2000;  // EventConnect: before it introduces the node

// Not scaled.
inline constexpr int64_t ThreadStartMs = 100;          // SetActive: after starting each thread
inline constexpr int64_t OratorDrawMs = 100;           // step 1: between two draws of the orator
inline constexpr int OratorDrawTries = 5;              // step 1: draws at most after the first
inline constexpr int64_t BroadcastWaitPerKiBMs = 5000;  // a broadcast waits this long per started KiB
inline constexpr int64_t ConnectPauseMs = 10;          // ConnectToValidator: after asking for a link
inline constexpr int64_t ConnectEndPauseMs = 1;        // ConnectToValidator: at its end
inline constexpr int64_t KeysCheckedPauseMs = 1000;    // activation: after the key self-test
inline constexpr int64_t FirstBlockPauseMs = 500;      // activation: after reading the block count
inline constexpr int64_t SelfConnectPauseMs = 100;     // activation: before connecting to itself
inline constexpr int64_t SelfConnectedPauseMs = 50;    // activation: after connecting to itself
inline constexpr int64_t ListWaitPauseMs = 100;        // upkeep: after a check of a non-empty list
inline constexpr int64_t ListIdlePauseMs = 1;          // upkeep: after a check of an empty list

// The step-5 limit: 15000 ms plus 600 ms per announced block, in 64 bits
// (the product of 32-bit operands wraps above 71582 blocks), then scaled.
inline int64_t Step5LimitMs(uint32_t AWaitBlocksCount) {
    return platform::ScaledMillis(StepTimeoutMs + Step5PerBlockMs * static_cast<int64_t>(AWaitBlocksCount));
}
// The wait of a broadcast: 5000 ms for every started KiB of the payload.
inline int64_t BroadcastWaitMs(size_t APayloadLength) {
    return BroadcastWaitPerKiBMs * static_cast<int64_t>(APayloadLength / 1024 + 1);
}

}  // namespace EngineTimes
