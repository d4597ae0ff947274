// IPv4 texts of the host lists: "a.b.c.d", optionally followed by ":" and a port.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The octets in text order: the first number of the dotted text first.
using TIPv4 = std::array<uint8_t, 4>;

struct THostPort {
    TIPv4 IPv4{};
    uint16_t Port = 0;
    bool operator==(const THostPort&) const = default;
};

void ClearIPv4(TIPv4& AIPv4);
void ClearHostPort(THostPort& AHostPort);
// Tolerant: each digit makes the octet octet * 10 + digit (mod 256); ".", ":"
// and the last character end an octet; other characters are skipped; octets
// the text does not give stay 0. "300.1.1.1" gives 44.1.1.1, a host name
// 0.0.0.0.
TIPv4 TextToIPv4(std::string_view AText);
std::string IPv4ToText(const TIPv4& AIPv4);
// The address, and the port after the first ":" when that stands at position 5
// or later (counted from 1), read as decimal digits mod 65536 with other
// characters skipped; otherwise port 0.
THostPort ParseHostPort(std::string_view AText);
