/*
 * Checks one argument's text by the rule its route names and stores the result for the data source
 * call. CheckArgument is the entry point; it writes the accepted text under its key and, for many
 * rules, a parsed value in a typed field as well. Some rules read what earlier arguments left in
 * the same TArgValues: the end date needs the start date, the step needs both, and the sort key
 * needs the list name. A route must therefore check its arguments in that order.
 */
#include "webserver/RouteRules.h"

#include <algorithm>
#include <charconv>

#include "AppCore/AmountText.h"
#include "webserver/Utf8Text.h"
#include "webserver/WebDateTime.h"

namespace {

// Parses with std::from_chars, which ignores the locale and skips no blanks. The whole text has to
// be used up, so "12a", " 12" and an empty text give nothing, as does a value too large for T. For
// unsigned types a minus sign is refused.
template <class T>
std::optional<T> ReadNumber(std::string_view text) {
    T v{};
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return v;
}

// Whole numbers: an optional sign, then decimal digits.
template <class T>
std::optional<T> ReadWhole(std::string_view text) {
    // from_chars takes no plus sign, so one is dropped here: "+5" reads as 5, while "++5" gives
    // nothing.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') return std::nullopt;
    return ReadNumber<T>(text);
}

// A number (0 false, any other true) or the word true or false in any case.
std::optional<bool> ReadBooleanText(std::string_view text) {
    const std::string lower = LowerAscii(text);
    if (lower == "true") return true;
    if (lower == "false") return false;
    std::string_view t = text;
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    // Without the letter test from_chars would accept "inf" and "nan" as numbers.
    if (t.empty() || t.front() == '+' || t.find_first_of("iInN") != std::string_view::npos) return std::nullopt;
    // So "0" and "0.0" are false, "2" and "-1" are true, and "1e400" gives nothing because it is
    // out of range for a double.
    if (const auto v = ReadNumber<double>(t)) return *v != 0;
    return std::nullopt;
}

// Holds views of string literals, which live as long as the program; a view of a temporary string
// would dangle.
struct TSortKeys {
    std::string_view list;
    std::vector<std::string_view> keys;
};

// Built once on the first call and not changed afterwards, so the pointers that FindList returns
// stay valid. Names and sort keys are compared exactly and have to be in lower case, since the
// general_info route lower-cases its arguments.
const std::vector<TSortKeys>& GeneralLists() {
    static const std::vector<TSortKeys> lists = {
        {"accounts", {"datetime"}},
        {"transactions", {"datetime", "blocknum", "token", "sent"}},
        {"tokens", {"ownerid", "datetime", "name", "symbol", "decimals", "volume"}},
        {"services", {"datetime", "ownerid", "name"}},
        {"mined", {"datetime", "blocknum"}},
        {"mining", {"address"}},
        {"main_info", {"main_blocknum"}},
    };
    return lists;
}

const TSortKeys* FindList(std::string_view name) {
    for (const auto& l : GeneralLists())
        if (l.list == name) return &l;
    return nullptr;
}

bool AllIn(std::string_view value, std::string_view alphabet) { return HTTPTypes::CheckCorrectName(value, alphabet); }

}  // namespace

// A missing key and an empty value look the same to the caller. The reference points into Text, so
// a later Set may invalidate it.
const std::string& TArgValues::Get(std::string_view key) const {
    static const std::string empty;
    for (const auto& [k, v] : Text)
        if (k == key) return v;
    return empty;
}

// Replaces the value of a key already present, so each key occurs once.
void TArgValues::Set(std::string_view key, std::string value) {
    for (auto& [k, v] : Text)
        if (k == key) {
            v = std::move(value);
            return;
        }
    Text.emplace_back(std::string(key), std::move(value));
}

// Takes the value by copy because several rules rewrite it before it is stored. Each failing
// branch returns before writing to out, so a refused argument leaves the earlier ones as they
// were.
std::optional<std::string> CheckArgument(TRule rule, std::string_view key, std::string value,
                                         const char* errorText, TArgValues& out) {
    // A route's errorText replaces the text of whichever check failed, so length and alphabet
    // errors then read alike.
    const auto fail = [&](const char* own) -> std::optional<std::string> { return std::string(errorText ? errorText : own); };
    const size_t chars = CodePointCount(value);
    switch (rule) {
        case TRule::Presence: break;
        case TRule::Address:
            if (chars < 22 || chars > 64 || !AllIn(value, RouteAlphabets::Base58))
                return fail("incorrect address argument value");
            break;
        case TRule::PassCreate:
            if (chars < 6) return fail("password must be at least 6 characters");
            break;
        case TRule::PassPost:
            if (chars < 6) return fail("incorrect pass argument value(too short)");
            break;
        case TRule::PassRestoreGet:
            if (chars < 6) return fail("incorrect pass argument value (too short)");
            break;
        case TRule::WordsUnderscore:
        case TRule::WordsBlank: {
            // GET splits on "_" and POST on blanks; the data source gets the same list of words
            // either way.
            TStrings words = HTTPTypes::Parse(value, rule == TRule::WordsUnderscore ? "_" : " ");
            if (words.size() != 47) return fail("incorrect keys count");
            out.Words = std::move(words);
            break;
        }
        case TRule::Amount: {
            // The web forms take either decimal separator (the C locale's
            // until the configuration has set them).
            const std::string sep = DecimalSeparatorText.empty() ? "." : DecimalSeparatorText;
            const std::string other = OtherDecimalSeparator.empty() ? "," : OtherDecimalSeparator;
            std::string t;
            for (size_t i = 0; i < value.size();) {
                // With "." as separator and "," as the other, "1,5" becomes "1.5". The separator
                // may be longer than one byte, hence the step by its size.
                if (value.compare(i, other.size(), other) == 0) {
                    t += sep;
                    i += other.size();
                } else {
                    t += value[i++];
                }
            }
            if (!IsPositiveAmountText(t)) return fail("incorrect amount");
            // The rewritten text is stored, so the data source sees the same separator that was
            // checked.
            value = std::move(t);
            break;
        }
        case TRule::NameUnderscore:
        case TRule::NameLetters:
            if (chars < 1 || chars > 32) return fail("incorrect name argument length");
            if (!AllIn(value, rule == TRule::NameUnderscore ? RouteAlphabets::LettersUnderscore : RouteAlphabets::Letters))
                return fail("incorrect name argument value");
            break;
        case TRule::Symbol:
            if (chars < 2 || chars > 4) return fail("incorrect symbol argument length");
            if (!AllIn(value, RouteAlphabets::Letters)) return fail("incorrect symbol argument value");
            break;
        case TRule::Emission: {
            // Read without the plus sign handling of the page numbers, so "+5" is refused here.
            const auto v = ReadNumber<uint64_t>(value);
            if (!v || *v < 2) return fail("incorrect emission value");
            out.Emission = *v;
            break;
        }
        case TRule::Capacity: {
            const auto v = ReadNumber<uint64_t>(value);
            if (!v || *v < 2 || *v > 8) return fail("incorrect capacity value");
            out.Capacity = *v;
            break;
        }
        case TRule::Tokens: {
            // Upper-casing first lets "all" count as "ALL"; "ALL_ABC" is refused because ALL came
            // with another symbol.
            TStrings tokens = HTTPTypes::Parse(UpperAscii(value), "_");
            if (tokens.front() == "ALL" && tokens.size() != 1) return fail("incorrect 'tokens' argument value");
            out.Tokens = std::move(tokens);
            break;
        }
        case TRule::Page:
        case TRule::PageSize: {
            const auto v = ReadWhole<int32_t>(value);
            if (!v || *v < 1) return fail(rule == TRule::Page ? "incorrect page number" : "incorrect page size number");
            (rule == TRule::Page ? out.Page : out.PageSize) = *v;
            break;
        }
        case TRule::DateFrom: {
            const auto t = WebDateTimeToUnix(value);
            if (!t) return fail("incorrect 'date_from' value");
            out.DateFrom = t;
            break;
        }
        case TRule::DateTo: {
            const auto t = WebDateTimeToUnix(value);
            // The comparison takes place only if date_from was checked earlier; equal dates pass.
            if (!t || (out.DateFrom && *t < *out.DateFrom)) return fail("incorrect 'date_to' value");
            out.DateTo = t;
            break;
        }
        case TRule::Type: {
            const auto t = TransTypeFromName(value);
            if (!t) return fail("incorrect 'type' value");
            out.Type = *t;
            break;
        }
        case TRule::ServiceName: {
            std::string name = HTTPTypes::FixSymbols(value);
            // Length and alphabet are tested on the decoded text, since the escapes would change
            // both.
            const size_t n = CodePointCount(name);
            if (n < 1 || n > 32 || !AllIn(name, RouteAlphabets::ServiceName)) return fail("incorrect name argument value");
            value = TrimText(name);
            break;
        }
        case TRule::TabDetails:
            // Lower-cased here because the address in the same query is case-sensitive and rules
            // out lower-casing all of it. The two tab rules below need no such step: their routes
            // lower-case the whole argument text.
            value = LowerAscii(value);
            if (value != "transactions" && value != "tokens") return fail("incorrect tab argument value");
            break;
        case TRule::TabTokenDetails:
            if (value != "transactions" && value != "owners") return fail("incorrect tab argument value");
            break;
        case TRule::TabStatistics:
            if (value != "validators") return fail("incorrect tab argument value");
            break;
        case TRule::Step: {
            const auto v = ReadWhole<int64_t>(value);
            if (!v || *v < 1) return fail("incorrect 'step' value");
            // Whole division counts the steps in the range. Eight days are 691200 seconds: step
            // 86400 gives 8 and passes, step 7 gives 98742 and passes, step 1 gives 691200 and is
            // refused. Without both dates only the lower bound applies.
            if (out.DateFrom && out.DateTo && (*out.DateTo - *out.DateFrom) / *v >= kMaxStatisticsBuckets)
                return fail("incorrect 'step' value");
            out.Step = *v;
            break;
        }
        case TRule::GeneralName:
            if (!FindList(value)) return fail("incorrect name argument value");
            break;
        case TRule::SortBy: {
            // The list comes from the stored "name" argument; if that has not been checked yet,
            // Get answers an empty text and the sort key is refused.
            const TSortKeys* list = FindList(out.Get("name"));
            if (!list || std::find(list->keys.begin(), list->keys.end(), value) == list->keys.end())
                return fail("incorrect sortby argument value");
            break;
        }
        case TRule::Inverse: {
            const auto b = ReadBooleanText(value);
            if (!b) return fail("incorrect inverse argument value");
            out.Inverse = *b;
            break;
        }
    }
    // Rules that fill a typed field store their text too, which is how the date texts reach the
    // data source.
    out.Set(key, std::move(value));
    return std::nullopt;
}
