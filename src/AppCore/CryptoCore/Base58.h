// Base58 text with the Bitcoin alphabet: the text form of every hash, address,
// signature and key the node shows. The coder (TBase58) works over an
// alphabet object (TEncodingAlphabet); the two free functions are how the
// rest of the node reaches it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "AppCore/ByteIO.h"

// An alphabet of a positional text coding: its characters in digit order and
// a table from character code to 1-based digit position (0: not in it).
class TEncodingAlphabet {
public:
    // Takes the alphabet text, which must be `ALength` characters long and not
    // empty; throws std::invalid_argument (logged under
    // "TEncodingAlphabet.Create: ") otherwise. A character of code 127 or
    // above is left out of the table (logged under "TEncodingAlphabet.Map: ").
    TEncodingAlphabet(int32_t ALength, std::string_view AValue);
    virtual ~TEncodingAlphabet() = default;

    std::string ToString() const { return FValue; }
    int32_t Length() const { return FLength; }
    // The character of digit `d` (below Length()).
    char Digit(size_t d) const { return FValue[d]; }
    // The table entry of a character code: its 1-based position, 0 when the
    // code is 127 or above or not in the alphabet.
    uint8_t Position(uint32_t code) const { return code < FReverseLookupTable.size() ? FReverseLookupTable[code] : 0; }

    // A trace hook; writes nothing.
    void DoAlert(std::string_view, std::string_view) const {}
    // An error line in the crypto log: "procedureError " and the message.
    void DoError(std::string_view NameProc, std::string_view Msg) const;

private:
    int32_t FLength;
    std::string FValue;
    std::array<uint8_t, 127> FReverseLookupTable{};
};

// The Bitcoin alphabet; its first character "1" stands for the digit 0.
class TBase58Alphabet : public TEncodingAlphabet {
public:
    static constexpr std::string_view Alphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
    TBase58Alphabet() : TEncodingAlphabet(58, Alphabet) {}
};

// The coder. Stateless after construction: one object serves any number of
// threads.
class TBase58 {
public:
    // Leading zero bytes become leading "1" characters; the rest is the
    // big-endian number in base 58.
    std::string Encode(TByteView Bytes) const;
    // The inverse of Encode. A character outside the alphabet writes one line
    // "TEncodingAlphabet.InvalidCharacter: " to the crypto log and gives an
    // empty array.
    TBytes Decode(std::string_view Text) const;

private:
    TBase58Alphabet Falphabet;
};

// The UTF-16 code units of a UTF-8 text; a byte that starts no valid UTF-8
// sequence gives U+FFFD.
std::u16string StringToCharArray(std::string_view Text);

// TBase58::Encode and TBase58::Decode; a failure is logged and gives the empty
// text or array.
std::string BytesEncodeBase58(TByteView Bytes);
TBytes BytesDecodeBase58(std::string_view Text);
