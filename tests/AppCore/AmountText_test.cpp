/*
 * Checks the reading of decimal amount texts into 64-bit raw units, and the test for a positive
 * amount, against tables of texts. An amount is scaled by ten to the power of decimals, so 1.5 at
 * 8 decimals is 150000000 units.
 */
#include "AppCore/AmountText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(AmountText, ReadsExactRawUnits) {
    struct Case {
        std::string text;
        unsigned decimals;
        // Empty where the text must be refused, such as a sign, an exponent, a blank, a comma or a
        // value past 64 bits.
        std::optional<uint64_t> units;
    } cases[] = {
        {"1.5", 8, 150000000},
        {"0.000000015", 8, 2},  // half to even: 1.5 units up
        {"0.000000025", 8, 2},  // 2.5 units down
        {"0.0000000251", 8, 3},  // above the half
        {"0.000000014999", 8, 1},
        {"42", 0, 42},
        {"42.5", 0, 42},
        {"43.5", 0, 44},
        {"5.", 2, 500},
        {".5", 2, 50},
        {"0", 8, 0},
        {"007.10", 2, 710},
        {"184467440737.09551615", 8, UINT64_MAX},
        {"18446744073709551615", 0, UINT64_MAX},
        {"18446744073709551615.5", 0, std::nullopt},  // rounds past 64 bits
        {"18446744073709551616", 0, std::nullopt},
        {"999999999999999999", 8, std::nullopt},  // 18 nines at 8 decimals
        {"-1", 8, std::nullopt},
        {"+1", 8, std::nullopt},
        {"1e3", 8, std::nullopt},
        {"", 8, std::nullopt},
        {".", 8, std::nullopt},
        {"1.2.3", 8, std::nullopt},
        {"1,5", 8, std::nullopt},
        {" 1", 8, std::nullopt},
        {"1 ", 8, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadAmount(c.text, c.decimals), c.units) << c.text << " @" << c.decimals;
}

TEST(AmountText, PositiveAmountText) {
    // 0.000000000001 counts as positive although it is far below one unit at 8 decimals: this
    // check is given no number of decimals.
    for (const char* yes : {"1", "0.000000000001", ".1", "10."}) EXPECT_TRUE(IsPositiveAmountText(yes)) << yes;
    for (const char* no : {"0", "0.000", ".0", "", ".", "-1", "1e3", "abc", "1..2"}) EXPECT_FALSE(IsPositiveAmountText(no)) << no;
}

}  // namespace
