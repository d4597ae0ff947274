/*
 * Turns dotted address text into four octets and a port, and turns the record into text or its
 * six-byte form. TNetAddr::FromString scans the same text twice, once for the octets and once for
 * the port. Malformed text raises nothing there and yields whatever digits were gathered.
 */
#include "consensus/NetAddr.h"

#include <cstdio>
#include <stdexcept>

#include "consensus/RecordIO.h"

TNetAddr::TIPv4 TNetAddr::TIPv4::FromString(std::string_view AText) {
    TIPv4 ip;
    size_t stored = 0;
    uint8_t current = 0;
    for (size_t i = 0; i < AText.size(); ++i) {
        const char c = AText[i];
        // For "192." the octet grows 1, 19, 192; a group of 256 wraps to 0.
        if (c >= '0' && c <= '9' && stored < 4) current = static_cast<uint8_t>(current * 10 + (c - '0'));
        if (c == '.' || c == ':' || i + 1 == AText.size()) {
            if (stored == 4) break;
            ip.Data[stored++] = current;
            current = 0;
        }
    }
    return ip;
}

std::string TNetAddr::TIPv4::ToString() const {
    return std::to_string(Data[0]) + "." + std::to_string(Data[1]) + "." + std::to_string(Data[2]) + "." +
           std::to_string(Data[3]);
}

std::string TNetAddr::TIPv4::ToIPv4() const {
    // Four groups of three digits, three dots and the terminating zero fill exactly 16 characters.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03u.%03u.%03u.%03u", Data[0], Data[1], Data[2], Data[3]);
    return buf;
}

TNetAddr TNetAddr::FromString(std::string_view AText) {
    TNetAddr a;
    a.IPv4 = TIPv4::FromString(AText);
    const size_t colon = AText.find(':');
    if (colon != std::string_view::npos && colon >= 4) {
        for (size_t i = colon + 1; i < AText.size(); ++i) {
            const char c = AText[i];
            if (c >= '0' && c <= '9') a.Port = static_cast<uint16_t>(a.Port * 10 + (c - '0'));
        }
    }
    return a;
}

TBytes TNetAddr::ToBytes() const { return WriteFields(*this, Len); }

TNetAddr TNetAddr::FromBytes(TByteView AData) {
    TNetAddr a;
    if (AData.size() != static_cast<size_t>(Len)) return a;
    ByteReader r(AData);
    r.Get(a);
    return a;
}

bool CheckRecord() {
    TNetAddr expected;
    expected.IPv4.Data = {192, 168, 27, 3};
    expected.Port = 30000;
    if (TNetAddr::FromString("192.168.27.3:30000") != expected) throw std::runtime_error("Error record TNetAddr");
    return true;
}
