#include "chain/BlockText.h"

#include <string_view>

#include "AppCore/Logs.h"
#include "platform/Clock.h"

std::string UtcDateTimeText(int64_t seconds) {
    // 0001-01-01 to 9999-12-31: the span with a calendar text.
    if (seconds < -62135596800 || seconds > 253402300799) return {};
    return platform::FormatDateTime(platform::UtcFromUnixSeconds(seconds), "dd.mm.yyyy hh:nn:ss");
}

std::string BytesLogText(TByteView bytes) {
    return EscapeForLog(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
