// The schedule of the weekly mining reward run: a run is due once the last
// one (the header time of the mined chain's last block) is 168 hours old, or
// 144 hours on a Saturday (UTC), so runs settle on the start of Saturday.
#pragma once

#include <cstdint>

// No run is due on MAINNET and TESTNET before this time (2022-04-09
// 12:00:00 UTC, a Saturday), Unix seconds.
inline constexpr int64_t MiningScheduleStart = 1649505600;
inline constexpr int64_t MiningFullIntervalHours = 168;
inline constexpr int64_t MiningSaturdayIntervalHours = 144;

// True when a run whose last one was at ALastTime (Unix seconds) is due now:
// at least 144 hours ago on a Saturday (UTC), at least 168 on any other day.
bool IsMiningDue(int64_t ALastTime);
