// The key/value holders of a request and its answer: the header block, the
// positional query arguments of a GET route and the JSON body of a POST route.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AppCore/JsonMembers.h"
#include "AppCore/Types.h"

// Read for an argument that is not at its position.
inline constexpr std::string_view kAbsentMark = "\r\n";

struct TPairs {
    std::string FData;
};

// Lines of a key, ": " and a value, each ended by CR LF.
struct THeaders : TPairs {
    void AddHeader(std::string_view Key, std::string_view Value);
};

// "?" and name=value pairs separated by "&". The first key is compared
// ignoring letter case, every later one exactly; values are taken literally.
struct TParams : TPairs {
    // 0 unless the text begins with "?"; otherwise 1 plus the "&" characters,
    // a final "&" not counted.
    int32_t GetArgsCount() const;
    // The offset of the character before the key at position Pos (1-based), or
    // -1 when the key is not there.
    int64_t GetKeyPos(std::string_view Name, int32_t Pos) const;
    // The value (blanks and control characters removed at both ends) of the
    // key at position Pos, or kAbsentMark when the key is not there or not
    // followed by "=".
    std::string GetKeyValue(std::string_view Key, int32_t Pos) const;
};

// A JSON object; pairs are counted as written, duplicates included.
struct TBodyParams : TPairs {
    // Parses FData; true when it is one JSON object with as many pairs as one
    // of KeysCount and a pair for each of the first that many Keys (exact
    // names). Otherwise Item and Reason say what is wrong.
    bool CheckKeys(const std::vector<uint8_t>& KeysCount, const TStrings& Keys, std::string& Item,
                   std::string& Reason);
    // The first pair named Key: a string's characters, a number's text as
    // written, "true" or "false"; empty for null, arrays, objects and a key
    // that is not there.
    std::string GetKeyValue(std::string_view Key) const;

private:
    TJsonNode FDataJs;  // no pairs until CheckKeys parses FData
};
