/*
 * Converts values for records and log texts and compares a calendar date with the clock. Hex work
 * goes to the AppCore helpers and day arithmetic to the platform clock, after the month has been
 * brought into 1 to 12 here.
 */
#include "consensus/ValueHelpers.h"

#include <cstdio>

#include "AppCore/Types.h"
#include "platform/Clock.h"

std::string BytesToHexStr(TByteView AData) { return BytesToHex0x(AData); }

TBytes HexStrToBytes(std::string_view AText) { return Hex0xToBytes(AText); }

TBytes UInt64ToBytes(uint64_t AValue) {
    ByteWriter w(8);
    w.Put(AValue);
    return w.Take();
}

std::string IDToStr(uint64_t AValue) {
    const bool negative = static_cast<int64_t>(AValue) < 0;
    // The magnitude in unsigned arithmetic, so the most negative value has one.
    const uint64_t magnitude = negative ? ~AValue + 1 : AValue;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%04llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude));
    return buf;
}

bool IsAfterDate(uint16_t ADay, uint16_t AMonth, uint16_t AYear) {
    const int months = int{AMonth} - 1;
    // The division rounds down: month 0 gives months -1, carry -1 and month 12 of the year before;
    // month 14 gives carry 1 and month 2.
    const int yearCarry = months >= 0 ? months / 12 : -((11 - months) / 12);
    platform::DateTime start;
    start.year = int{AYear} + yearCarry;
    start.month = months - yearCarry * 12 + 1;
    start.day = 1;
    const platform::DateTime midnight = platform::AddDays(start, int{ADay} - 1);
    return platform::UnixMillisNow() > platform::UnixMillisFromLocal(midnight);
}
