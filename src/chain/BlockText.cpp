/*
 * Turns block fields into log text: a time without a calendar date gives an empty string, and raw
 * bytes are viewed as characters before escaping.
 */
#include "chain/BlockText.h"

#include <string_view>

#include "AppCore/Logs.h"
#include "chain/ChainTypes.h"
#include "platform/Clock.h"

std::string UtcDateTimeText(int64_t seconds) {
    if (!HasCalendarDate(seconds)) return {};
    return platform::FormatDateTime(platform::UtcFromUnixSeconds(seconds), "dd.mm.yyyy hh:nn:ss");
}

std::string BytesLogText(TByteView bytes) {
    return EscapeForLog(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
