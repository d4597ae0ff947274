#include "net/Address.h"

void ClearIPv4(TIPv4& AIPv4) { AIPv4.fill(0); }

void ClearHostPort(THostPort& AHostPort) {
    ClearIPv4(AHostPort.IPv4);
    AHostPort.Port = 0;
}

TIPv4 TextToIPv4(std::string_view AText) {
    TIPv4 out{};
    uint8_t octet = 0;
    size_t stored = 0;
    for (size_t i = 0; i < AText.size() && stored < 4; ++i) {
        const char c = AText[i];
        if (c >= '0' && c <= '9') octet = static_cast<uint8_t>(octet * 10 + (c - '0'));
        if (c == '.' || c == ':' || i + 1 == AText.size()) {
            out[stored++] = octet;
            octet = 0;
        }
    }
    return out;
}

std::string IPv4ToText(const TIPv4& AIPv4) {
    std::string s;
    for (size_t i = 0; i < AIPv4.size(); ++i) {
        if (i) s += '.';
        s += std::to_string(AIPv4[i]);
    }
    return s;
}

THostPort ParseHostPort(std::string_view AText) {
    THostPort hp;
    hp.IPv4 = TextToIPv4(AText);
    const size_t colon = AText.find(':');
    if (colon == std::string_view::npos || colon < 4) return hp;
    uint16_t port = 0;
    // "70000" wraps to 70000 - 65536 = 4464.
    for (char c : AText.substr(colon + 1))
        if (c >= '0' && c <= '9') port = static_cast<uint16_t>(port * 10 + (c - '0'));
    hp.Port = port;
    return hp;
}
