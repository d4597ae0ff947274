// Free helpers of the consensus records: hex texts, 64-bit numbers as bytes and
// texts, and the date switch of the protocol.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"

// "0x" and two lower-case hex digits per byte; "0x0" for no bytes or all zero.
std::string BytesToHexStr(TByteView AData);
// Drops every "0x"; n remaining characters give n / 2 bytes (rounded, halves to
// even), decoded pair by pair until the first pair that is not two hex digits
// (bytes not reached stay 0).
TBytes HexStrToBytes(std::string_view AText);
// The 8 little-endian bytes of the value.
TBytes UInt64ToBytes(uint64_t AValue);
// The value taken as signed, at least four digits, zero-padded (7 gives 0007,
// all ones gives -0001). Node ids in console and log texts.
std::string IDToStr(uint64_t AValue);

// True when the clock's local time is later than 00:00 local time of the date;
// a day or month beyond its range runs on into the following ones.
bool IsAfterDate(uint16_t ADay, uint16_t AMonth, uint16_t AYear);
