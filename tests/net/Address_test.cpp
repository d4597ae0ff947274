/*
 * Pins down how forgiving the address parser is: malformed text is never rejected but yields some
 * address and port, which the two tables spell out.
 */
#include "net/Address.h"

#include <gtest/gtest.h>

namespace {

TEST(Address, TextToIPv4Table) {
    // Octets wrap at 256, so 300 becomes 44. Characters that are not digits are skipped, missing
    // octets are zero and those after the fourth are ignored.
    const std::pair<const char*, const char*> cases[] = {
        {"192.0.2.4", "192.0.2.4"},       {"192.0.2.4:5000", "192.0.2.4"}, {"192.0.2", "192.0.2.0"},
        {"300.1.1.1", "44.1.1.1"},        {"192.0.2.10", "192.0.2.10"},    {"localhost", "0.0.0.0"},
        {"", "0.0.0.0"},                  {"1.2.3.4.5.6", "1.2.3.4"},      {"01.002.3.4", "1.2.3.4"},
        {"a1b.2.3.4", "1.2.3.4"},         {"7", "7.0.0.0"},
    };
    for (auto [text, want] : cases) EXPECT_EQ(IPv4ToText(TextToIPv4(text)), want) << text;
}

TEST(Address, ParseHostPortTable) {
    // Ports wrap at 65536, so 65537 becomes 1; "8x0" reads as 80, and no digits give 0.
    const std::tuple<const char*, const char*, uint16_t> cases[] = {
        {"192.0.2.2:9000", "192.0.2.2", 9000},
        {"192.0.2.1", "192.0.2.1", 0},
        {"1:80", "1.80.0.0", 0},  // ":" before position 5; the digits still read as octets
        {"1.2.:80", "1.2.0.80", 80},
        {"10.0.0.1:65537", "10.0.0.1", 1},
        {"10.0.0.1:8x0", "10.0.0.1", 80},
        {"10.0.0.1:", "10.0.0.1", 0},
    };
    for (auto [text, ip, port] : cases) {
        const THostPort hp = ParseHostPort(text);
        EXPECT_EQ(IPv4ToText(hp.IPv4), ip) << text;
        EXPECT_EQ(hp.Port, port) << text;
    }
    THostPort hp = ParseHostPort("9.9.9.9:99");
    ClearHostPort(hp);
    EXPECT_EQ(hp, THostPort{});
}

}  // namespace
