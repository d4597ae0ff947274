/*
 * Converts between 64 bytes and 47 words by way of a text of "0" and "1", 11 characters per word
 * (47 * 11 = 517 = 512 + 5). SeedWordsOfBytes adds the check bits; SeedBytesOfWords ignores them,
 * so a caller that wants them tested passes the text of SeedWordsBitText to SeedCheckBitsMatch.
 */
#include "AppCore/CryptoCore/SeedPhrase.h"

#include <openssl/crypto.h>

#include <stdexcept>

#include "AppCore/CryptoCore/BIP39.h"
#include "AppCore/CryptoCore/BinConverter.h"
#include "AppCore/CryptoCore/Sha256.h"

namespace {

constexpr size_t BitsPerWord = 11;
constexpr size_t KeyBits = SeedPrimeBytes * 8;  // 512
constexpr size_t CheckBits = 5;

// The first 5 bits of SHA-256 of the text, as "0"/"1".
std::string CheckBitsOf(std::string_view text) {
    return ByteToBinStr(Sha256Digest(text)[0]).substr(0, CheckBits);
}

}  // namespace

std::string LowerCaseWord(std::string_view Word) {
    std::string out(Word);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string SeedWordsBitText(const TStrings& Words) {
    std::string bits;
    bits.reserve(Words.size() * BitsPerWord);
    for (const std::string& w : Words) {
        // A misspelt word still gives a number and raises no error; only the check bits can reveal
        // it.
        const std::string number = IntToBin(static_cast<int64_t>(BIP39InsertPosition(LowerCaseWord(w))));
        if (number.size() < BitsPerWord) bits.append(BitsPerWord - number.size(), '0');
        bits += number;
    }
    return bits;
}

bool SeedCheckBitsMatch(std::string_view BitText) {
    // A text of 5 characters or fewer is compared whole, which keeps the subtraction from
    // wrapping.
    const std::string_view last = BitText.size() > CheckBits ? BitText.substr(BitText.size() - CheckBits) : BitText;
    return CheckBitsOf(BitText.substr(0, KeyBits)) == last;
}

TStrings SeedWordsOfBytes(TByteView Bytes) {
    if (Bytes.size() != SeedPrimeBytes) return {};
    std::string bits;
    bits.reserve(KeyBits);
    for (uint8_t b : Bytes) bits += ByteToBinStr(b);
    TStrings words;
    words.reserve(SeedWordCount);
    // Word j takes the bits from 11 * j on: word 1 has bits 11 to 21, the low 5 bits of byte 1 and
    // the high 6 of byte 2.
    for (size_t j = 0; j + 1 < SeedWordCount; ++j)
        words.emplace_back(BIP39Words[static_cast<size_t>(BinToInt(std::string_view(bits).substr(BitsPerWord * j, BitsPerWord)))]);
    // 46 words carry 506 bits; the last one the remaining 6 and the check bits.
    const std::string last = bits.substr(BitsPerWord * (SeedWordCount - 1)) + CheckBitsOf(bits);
    words.emplace_back(BIP39Words[static_cast<size_t>(BinToInt(last))]);
    OPENSSL_cleanse(bits.data(), bits.size());
    return words;
}

TBytes SeedBytesOfWords(const TStrings& Words) {
    std::string bits = SeedWordsBitText(Words);
    // 46 words give 506 bits and are refused; 47 give 517.
    if (bits.size() < KeyBits) throw std::invalid_argument("Too few seed words");
    TBytes out(SeedPrimeBytes);
    for (size_t i = 0; i < SeedPrimeBytes; ++i) out[i] = inStringToByte(std::string_view(bits).substr(8 * i, 8));
    OPENSSL_cleanse(bits.data(), bits.size());
    return out;
}
