#include "chain/BlockText.h"

#include "platform/Clock.h"

std::string UtcDateTimeText(int64_t seconds) {
    // 0001-01-01 to 9999-12-31: the span with a calendar text.
    if (seconds < -62135596800 || seconds > 253402300799) return {};
    return platform::FormatDateTime(platform::UtcFromUnixSeconds(seconds), "dd.mm.yyyy hh:nn:ss");
}
