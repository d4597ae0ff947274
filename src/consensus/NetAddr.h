// TNetAddr: an IPv4 address and port, read from the texts peers and
// connections give and written as six bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"

struct TNetAddr {
    struct TIPv4 {
        std::array<uint8_t, 4> Data{};  // first octet of the dotted text first

        // Scans the text from its first character: a digit is added to the
        // current octet (octet * 10 + digit, kept in 8 bits) while fewer than
        // four octets are stored; ".", ":" and the last character (after its
        // own digit) store the current octet; once four are stored, the next
        // such character ends the scan. Other characters are skipped.
        static TIPv4 FromString(std::string_view AText);
        // 10.0.0.1
        std::string ToString() const;
        // 010.000.000.001
        std::string ToIPv4() const;
        friend bool operator==(const TIPv4&, const TIPv4&) = default;
    };

    TIPv4 IPv4;
    uint16_t Port = 0;

    // IPv4 from the whole text; Port from the digits after the first ":" when
    // that stands at the fifth character or later (kept in 16 bits), else 0.
    static TNetAddr FromString(std::string_view AText);
    // The unpadded dotted address: the text every comparison of addresses uses.
    std::string ToIPv4() const { return IPv4.ToString(); }
    std::string ToIPv4Port() const { return ToIPv4() + ":" + std::to_string(Port); }
    std::string ToString() const { return ToIPv4Port(); }
    uint16_t ToPort() const { return Port; }

    void Clear() { *this = {}; }
    bool IsEmpty() const { return *this == TNetAddr{}; }
    static TNetAddr Empty() { return {}; }
    bool IsLocalHost() const { return ToIPv4() == "127.0.0.1"; }
    static constexpr int32_t Len = 6;

    TBytes ToBytes() const;
    // Exactly 6 bytes give octets and port; any other length the cleared record.
    static TNetAddr FromBytes(TByteView AData);

    template <class S>
    void Fields(S& s) { s(IPv4.Data, Port); }
    friend bool operator==(const TNetAddr&, const TNetAddr&) = default;
};

// The start-up self-test of the address parser: raises "Error record TNetAddr"
// when a sample text does not give its octets and port; true otherwise. The
// program entry runs it first.
bool CheckRecord();
