// The argument rules of the HTTP routes: each checks one argument's text,
// answers its error text when it fails and keeps the value in the form the
// data source takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "AppCore/Types.h"
#include "webserver/HTTPTypes.h"

enum class TRule : uint8_t {
    Presence,         // no check beyond being there
    Address,          // 22 to 64 Base58 characters
    PassCreate,       // at least 6 characters (create-wallet text)
    PassPost,         // at least 6 characters (other POST routes)
    PassRestoreGet,   // at least 6 characters (GET restore)
    WordsUnderscore,  // 47 seed words split on "_"
    WordsBlank,       // 47 seed words split on blanks
    Amount,           // a decimal amount above 0
    NameUnderscore,   // token name: letters and "_"
    NameLetters,      // token name: letters
    Symbol,           // token symbol: 2 to 4 letters
    Emission,         // unsigned 64-bit, at least 2
    Capacity,         // unsigned 64-bit, 2 to 8
    Tokens,           // symbols joined by "_", or ALL alone
    Page,             // 32-bit, at least 1
    PageSize,         // 32-bit, at least 1
    DateFrom,         // dd.mm.yyyy_hh:mm:ss
    DateTo,           // the same, not before date_from
    Type,             // incoming, outgoing or all
    ServiceName,      // escapes decoded, 1 to 32 service-name characters
    TabDetails,       // transactions or tokens
    TabTokenDetails,  // transactions or owners
    TabStatistics,    // validators
    Step,             // 64-bit, at least 1, at most kMaxStatisticsBuckets buckets
    GeneralName,      // one of the seven cached lists
    SortBy,           // a sort key allowed for the list named before
    Inverse,          // a Boolean text
};

// The most buckets a statistics answer may hold.
constexpr int64_t kMaxStatisticsBuckets = 100000;

// Checked arguments of one route, by key, in the form the data source takes.
struct TArgValues {
    std::vector<std::pair<std::string, std::string>> Text;
    TStrings Words, Tokens;
    int32_t Page = 0, PageSize = 0;
    int64_t Step = 86400;
    uint64_t Emission = 0, Capacity = 0;
    TTransType Type = TTransType::All;
    bool Inverse = false;
    std::optional<int64_t> DateFrom, DateTo;  // Unix seconds, local time

    // The value kept for the key; empty when there is none.
    const std::string& Get(std::string_view key) const;
    void Set(std::string_view key, std::string value);
};

// Checks `value` (the argument `key` as read) by `rule`; on success keeps it in
// `out` and answers nothing, otherwise answers the error text. `errorText`
// replaces the rule's own text where a route names another.
std::optional<std::string> CheckArgument(TRule rule, std::string_view key, std::string value,
                                         const char* errorText, TArgValues& out);

// The texts the rules use, for the routes and the tests.
namespace RouteAlphabets {
inline constexpr std::string_view Base58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
inline constexpr std::string_view Letters = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm";
inline constexpr std::string_view LettersUnderscore = "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm_";
// The letters, the digits and 31 signs (no backslash, vertical bar or ampersand).
inline constexpr std::string_view ServiceName =
    "QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm0123456789"
    "!@#$%^*()_+}{\":?><\u2116;-=[]',./`~ ";
}  // namespace RouteAlphabets
