// Text routines of the HTTP routes and the command handler: splitting on a
// delimiter, testing a name against an alphabet, decoding the escapes allowed
// in service names, and placing a text into a service result's payload.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "AppCore/Types.h"
#include "chain/ServiceResultChain.h"

// Direction filter of an account's transfers.
enum class TTransType : uint8_t { Incoming = 0, Outgoing = 1, All = 2 };

// The filter named by the text, letter case ignored; nothing for another text.
std::optional<TTransType> TransTypeFromName(std::string_view name);

namespace HTTPTypes {

// The pieces of the text between delimiters. A delimiter in the first
// character does not split; a trailing delimiter gives an empty last piece;
// the empty text gives one empty piece. Letters of the delimiter match either
// case.
TStrings Parse(std::string_view text, std::string_view delimiter);

// True when the name is not empty, its first character is none of the sign
// characters and every character (code point) occurs in the alphabet.
bool CheckCorrectName(std::string_view name, std::string_view alphabet);

// Decodes %23 %22 %3E %3C %E2%84%96 %27 %20 (upper-case digits only), in
// that order; every other escape stays as written.
std::string FixSymbols(std::string_view text);

// 100 zero bytes beginning with the text, blanks and control characters
// removed at both ends, as UTF-8; a longer text is cut after its last whole
// character within the 100 bytes.
TSRData GetStringIntoTSRData(std::string_view text);

}  // namespace HTTPTypes
