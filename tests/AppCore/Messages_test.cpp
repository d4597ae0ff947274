/*
 * Checks the numbered interface texts in English and Russian. A number without a Russian wording
 * falls back to the English one, while a number or language that doesn't exist gives an empty
 * string rather than an error. The expected texts are compared whole, so a change of wording has
 * to be made here too.
 */
#include "AppCore/Messages.h"

#include <gtest/gtest.h>

namespace {

TEST(Messages, Lookups) {
    struct Case {
        int32_t id;
        TLanguages lang;
        const char* text;
    };
    // Texts come back exactly as stored, including the three spaces in "Create   Token". The
    // extreme numbers would expose a lookup that does arithmetic on the number before checking its
    // range.
    const Case cases[] = {
        {1, TLanguages::English, "TVR MINING generation"},
        {66, TLanguages::English, "Create   Token"},
        {109, TLanguages::English, "Bad Login or Password. Try Again."},
        {147, TLanguages::English, "Sorry, no connection at the moment, please try again later"},
        {151, TLanguages::English, "Network for users"},
        {147, TLanguages::Russian, "Извините, на данный момент нет соединения, попробуйте позже"},
        {131, TLanguages::Russian, "Валидатор"},
        {1, TLanguages::Russian, "TVR MINING generation"},  // no Russian wording of its own
        // No text: out of range, the one missing number, an unknown language.
        {0, TLanguages::English, ""},
        {59, TLanguages::English, ""},
        {59, TLanguages::Russian, ""},
        {152, TLanguages::Russian, ""},
        {-1, TLanguages::English, ""},
        {INT32_MIN, TLanguages::English, ""},
        {INT32_MAX, TLanguages::Russian, ""},
        {1, static_cast<TLanguages>(2), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateText(c.id, c.lang), c.text) << c.id;
}

TEST(Messages, SharedAndLongTextsAreWhole) {
    for (auto lang : {TLanguages::English, TLanguages::Russian}) {
        // Different numbers may share one text, so a text can't be mapped back to its number. "Log
        // in" reads the same in both languages.
        EXPECT_EQ(TranslateText(131, lang), TranslateText(132, lang));
        EXPECT_EQ(TranslateText(41, lang), "Log in");
        EXPECT_EQ(TranslateText(46, lang), "Log in");
        EXPECT_EQ(TranslateText(71, lang), "Log in");
    }
    EXPECT_EQ(TranslateText(128, TLanguages::English),
              "Congratulations, you have generated a transaction to purchase an QM. Wait for transaction confirmation. "
              "After confirmation, your transaction will be added to the list of transactions. If it does not appear "
              "in the list of transactions for more than 30 seconds, then the network has rejected your transaction.");
}

}  // namespace
