#include "facade/MiningSchedule.h"

#include <stdexcept>

#include "AppCore/Config.h"
#include "chain/MinedChain.h"
#include "facade/BlockChainInquiries.h"
#include "platform/Clock.h"

namespace {

constexpr int64_t kMillisPerHour = 3600000;
constexpr int64_t kMillisPerDay = 86400000;
constexpr int kSaturday = 6;  // ISO: Monday 1 to Sunday 7

// The ISO day of the week of an instant, in UTC.
int IsoWeekDay(int64_t AUnixMillis) {
    int64_t days = AUnixMillis / kMillisPerDay;
    if (AUnixMillis % kMillisPerDay < 0) --days;
    // 1970-01-01 was a Thursday (4).
    const int64_t fromMonday = (days + 3) % 7;
    return static_cast<int>(fromMonday < 0 ? fromMonday + 7 : fromMonday) + 1;
}

// A time in Unix seconds as milliseconds; a header time from a peer may be
// any 64-bit value, so the product is held in 128 bits.
__int128 MillisOf(int64_t AUnixSeconds) { return static_cast<__int128>(AUnixSeconds) * 1000; }

// Whole hours between two instants in milliseconds, either way.
int64_t HoursBetween(__int128 A, __int128 B) {
    const __int128 d = A > B ? A - B : B - A;
    const __int128 hours = d / kMillisPerHour;
    return hours > INT64_MAX ? INT64_MAX : static_cast<int64_t>(hours);
}

}  // namespace

bool IsMiningDue(int64_t ALastTime) {
    const int64_t now = platform::UnixMillisNow();
    const int64_t hours = HoursBetween(now, MillisOf(ALastTime));
    const int64_t interval = IsoWeekDay(now) == kSaturday ? MiningSaturdayIntervalHours : MiningFullIntervalHours;
    return hours >= interval;
}

bool TBlockChainInquiries::NeedCalcMine() {
    if (!Config) return false;
    const TNET net = Config->FTypeNet;
    if ((net == TNET::MAINNET || net == TNET::TESTNET) && platform::UnixSecondsNow() <= MiningScheduleStart)
        return false;
    const auto last = MinedChain->GetBlock(MinedChain->GetLastBlockID());
    if (!last) throw std::runtime_error("TBlockChainInquiries.NeedCalcMine: the last mined block cannot be read");
    const int64_t lastTime = last->Header.UnixTime;
    if (net == TNET::MAINNET || net == TNET::TESTNET) return IsMiningDue(lastTime);
    return HoursBetween(platform::UnixMillisNow(), MillisOf(lastTime)) >= MiningFullIntervalHours;
}
