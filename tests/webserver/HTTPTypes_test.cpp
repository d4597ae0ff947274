/*
 * Checks the text helpers behind the web routes: splitting, checking names, decoding escapes,
 * packing text into a fixed block and reading a transfer type, and last what they write to the
 * log. Most tests walk a table of inputs with expected results and print the input of a failing
 * row, so one bad row does not hide the others.
 */
#include "webserver/HTTPTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "support/TempFolder.h"

namespace {

constexpr const char* kBase58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr const char* kLetters = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm";
constexpr const char* kLettersUnderscore = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm_";

// Separators stand only between words: Words(3, "_") is "w0_w1_w2", and n = 0 gives empty text.
std::string Words(int n, const std::string& sep) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? sep : "") + "w" + std::to_string(i);
    return s;
}

TEST(HTTPTypes, ParseSplitsAsTheRoutesExpect) {
    struct Case {
        std::string text, delim;
        TStrings pieces;
    } cases[] = {
        {"a_b", "_", {"a", "b"}},
        {"a__b", "_", {"a", "", "b"}},
        {"a_", "_", {"a", ""}},
        {"_a_b", "_", {"_a", "b"}},  // a delimiter in the first position does not split
        {"abc", "_", {"abc"}},
        {"", "_", {""}},
        {"_", "_", {"_"}},
        {"aXbxc", "x", {"a", "b", "c"}},  // a letter delimiter matches either case
        {"\u2116_\u2116", "_", {"\u2116", "\u2116"}},
        {"one two", " ", {"one", "two"}},
    };
    for (const auto& c : cases) EXPECT_EQ(HTTPTypes::Parse(c.text, c.delim), c.pieces) << c.text;

    EXPECT_EQ(HTTPTypes::Parse(Words(47, "_"), "_").size(), 47u);
    // The leading delimiter stays part of the first piece, "_w0", so the number of pieces does not
    // change.
    EXPECT_EQ(HTTPTypes::Parse("_" + Words(47, "_"), "_").size(), 47u);
    // A delimiter at the end does split and adds an empty 48th piece, so a caller that counts
    // pieces sees one more.
    const TStrings trailing = HTTPTypes::Parse(Words(47, "_") + "_", "_");
    ASSERT_EQ(trailing.size(), 48u);
    EXPECT_EQ(trailing.back(), "");
}

// A name passes if it is not empty, its first character is no sign and every character is in the
// alphabet. The rules are separate: a space listed in the alphabet is accepted at the end but
// refused at the start. Not all punctuation counts as a sign, as "!a" and "&a" show.
TEST(HTTPTypes, CheckCorrectNameTestsFirstCharacterAndAlphabet) {
    struct Case {
        std::string name, alphabet;
        bool ok;
    } cases[] = {
        {"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2", kBase58, true},
        {"1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN0", kBase58, false},  // 0 is no Base58 digit
        {"_abc", kLetters, false},
        {"_abc", kLettersUnderscore, true},  // the underscore is no sign character
        {" abc", std::string(kLetters) + " ", false},
        {"abc ", std::string(kLetters) + " ", true},
        {"", kLetters, false},
        {"Abc", "abc", false},  // exact case
        {"\u2116x", "\u2116x", false},  // the numero sign is a sign character
        {"x\u2116", "\u2116x", true},  // one character of three bytes
        {"x\xE2\x84", "\u2116x", false},  // a cut sequence is no character of the alphabet
        {"!a", "!a", false},
        {"&a", "&a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(HTTPTypes::CheckCorrectName(c.name, c.alphabet), c.ok) << c.name;
}

// The escapes are %E2%84%96, %20, %3E, %23, %22, %3C and %27. They match in upper case only, so
// %3e stays while %3E becomes ">", and others such as %26 pass through unchanged.
TEST(HTTPTypes, FixSymbolsDecodesOnlyItsSevenEscapes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"No%E2%84%961", "No\u21161"},
        {"a%20b%20c", "a b c"},
        {"%3e%26%3E", "%3e%26>"},
        {"%23%22%3C%27", "#\"<'"},
        {"%2520", "%2520"},  // %25 is not decoded, so nothing new forms
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(HTTPTypes::FixSymbols(c.in), c.out) << c.in;
}

TEST(HTTPTypes, GetStringIntoTSRDataTrimsAndCutsAtWholeCharacters) {
    // Empty text and text of nothing but white space both give a block of zeros.
    EXPECT_EQ(HTTPTypes::GetStringIntoTSRData(""), TSRData{});
    EXPECT_EQ(HTTPTypes::GetStringIntoTSRData(" \t\r\n "), TSRData{});

    const TSRData hello = HTTPTypes::GetStringIntoTSRData("  hello\t");
    // Six bytes are compared to include the zero after the text. The explicit length is needed
    // because the literal would otherwise end at that zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.data()), 6), std::string("hello\0", 6));

    // 98 ASCII bytes and a three-byte character make 101 bytes: the character
    // does not fit and is left out whole.
    const std::string text = std::string(98, 'a') + "\u2116";
    // Makes sure that the character really takes three bytes here; otherwise the text would not
    // cross the limit of 100.
    ASSERT_EQ(text.size(), 101u);
    const TSRData cut = HTTPTypes::GetStringIntoTSRData(text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(cut.data()), 98), std::string(98, 'a'));
    // Bytes 98 and 99 had room for two thirds of the character. Zeros there show that no partial
    // sequence was written.
    EXPECT_EQ(cut[98], 0);
    EXPECT_EQ(cut[99], 0);

    // Exactly 100 bytes fit whole.
    const std::string full = std::string(97, 'b') + "\u2116";
    // 97 + 3 bytes fill the block, leaving no zero at the end, so a reader has to stop at 100
    // bytes by itself.
    const TSRData kept = HTTPTypes::GetStringIntoTSRData(full);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), 100), full);
}

TEST(HTTPTypes, TransTypeByNameIgnoringCase) {
    EXPECT_EQ(TransTypeFromName("Incoming"), TTransType::Incoming);
    EXPECT_EQ(TransTypeFromName("OUTGOING"), TTransType::Outgoing);
    EXPECT_EQ(TransTypeFromName("all"), TTransType::All);
    // An unknown name gives no value instead of falling back to All.
    EXPECT_EQ(TransTypeFromName("both"), std::nullopt);
}

TEST(HTTPTypes, RoutinesLogEntryAndLeaveButNoLeaveOnFalse) {
    TempFolder tmp;
    LogCapture log(WebServerLog, tmp.path);
    (void)HTTPTypes::CheckCorrectName("abc", kLetters);
    (void)HTTPTypes::CheckCorrectName("1", kLetters);
    const TStrings lines = log.Lines();
    // "abc" passes and logs enter and leave; "1" is not in the alphabet and logs only enter, which
    // makes three lines. The assertion stops the test before the indexing below could run past the
    // end.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("[HTTPTypes.CheckCorrectName][lsAllert][Message: procedureEnter]"), std::string::npos);
    EXPECT_NE(lines[1].find("[Message: procedureLeave]"), std::string::npos);
    EXPECT_NE(lines[2].find("[Message: procedureEnter]"), std::string::npos);
}

}  // namespace
