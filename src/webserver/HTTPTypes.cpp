/*
 * Splits, checks and converts the short texts that requests carry. The functions in the namespace
 * log their entry and catch standard exceptions, so a failure shows in the log and in a partial or
 * negative result, not as a throw. Case is folded for ASCII letters, while names and alphabets are
 * compared by whole code points.
 */
#include "webserver/HTTPTypes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

#include "AppCore/Logs.h"
#include "webserver/Utf8Text.h"

namespace {

constexpr std::string_view kEnter = "procedureEnter";
constexpr std::string_view kLeave = "procedureLeave";
constexpr std::string_view kError = "procedureError";

// A name may not begin with one of these (the underscore and the ampersand are
// not among them).
constexpr char32_t kSignChars[] = {U'!', U'@', U'#', U'$', U'%', U'^', U'*', U'(', U')', U'+', U'}',
                                   U'{', U'"', U':', U'?', U'>', U'<', U'\u2116', U';', U'-', U'=',
                                   U'[', U']', U'\'', U',', U'.', U'/', U'\\', U'|', U'`', U'~', U' '};

bool IsSignChar(char32_t c) {
    return std::find(std::begin(kSignChars), std::end(kSignChars), c) != std::end(kSignChars);
}

// Works left to right in one pass and does not search the inserted text again. The search text
// must not be empty; then a position still at 0 after the loop means no hit, and the string stays
// untouched.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
    std::string out;
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    if (pos == 0) return;
    out.append(s, pos, std::string::npos);
    s = std::move(out);
}

}  // namespace

std::optional<TTransType> TransTypeFromName(std::string_view name) {
    const std::string n = LowerAscii(name);
    if (n == "incoming") return TTransType::Incoming;
    if (n == "outgoing") return TTransType::Outgoing;
    if (n == "all") return TTransType::All;
    return std::nullopt;
}

namespace HTTPTypes {

// Finds the hits in a lower-case copy but cuts the pieces from the original, so they keep their
// letter case. With the delimiter "/", "/a/b" gives "/a" and "b", and "a//b" gives "a", an empty
// piece and "b". An empty delimiter gives the whole text as one piece.
TStrings Parse(std::string_view text, std::string_view delimiter) {
    constexpr std::string_view kProc = "HTTPTypes.Parse";
    WebServerLog.DoAlert(kProc, kEnter);
    TStrings out;
    try {
        const std::string lower = LowerAscii(text);
        const std::string delim = LowerAscii(delimiter);
        size_t start = 0;
        if (!delim.empty()) {
            // The search starts one character after the last hit, the first at
            // character 1; a delimiter cannot begin inside a UTF-8 sequence, so
            // searching bytes finds the same hits.
            for (size_t from = 1, hit; from <= lower.size() && (hit = lower.find(delim, from)) != std::string::npos;
                 from = hit + 1) {
                // Hits may overlap, since the search moves on by one byte only: in "a---b" the
                // delimiter "--" is found at 1 and again at 2, before the new start 3. The
                // comparison gives an empty piece there instead of a negative length.
                out.emplace_back(hit > start ? text.substr(start, hit - start) : std::string_view());
                start = hit + delim.size();
            }
        }
        out.emplace_back(start < text.size() ? text.substr(start) : std::string_view());
        WebServerLog.DoAlert(kProc, kLeave);
    } catch (const std::exception&) {
        WebServerLog.DoError("HTTPTypes.Leave", kError);
    }
    return out;
}

// The sign test applies to the first character even if the alphabet contains it: with the alphabet
// "ab-", "a-b" passes and "-ab" does not. A failure while decoding counts as an incorrect name.
bool CheckCorrectName(std::string_view name, std::string_view alphabet) {
    constexpr std::string_view kProc = "HTTPTypes.CheckCorrectName";
    WebServerLog.DoAlert(kProc, kEnter);
    try {
        const std::u32string chars = DecodeUtf8(name);
        if (chars.empty() || IsSignChar(chars.front())) return false;
        const std::u32string allowed = DecodeUtf8(alphabet);
        for (char32_t c : chars)
            if (allowed.find(c) == std::u32string::npos) return false;
        WebServerLog.DoAlert(kProc, kLeave);
        return true;
    } catch (const std::exception&) {
        WebServerLog.DoError(kProc, kError);
        return false;
    }
}

std::string FixSymbols(std::string_view text) {
    constexpr std::string_view kProc = "HTTPTypes.FixSymbols";
    WebServerLog.DoAlert(kProc, kEnter);
    std::string out(text);
    try {
        static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kEscapes{{
            {"%23", "#"},
            {"%22", "\""},
            {"%3E", ">"},
            {"%3C", "<"},
            {"%E2%84%96", "\u2116"},
            {"%27", "'"},
            {"%20", " "},
        }};
        // One pass per escape. None of the replacements is a percent sign or a hexadecimal digit,
        // so no pass can create an escape for a later one: "a%20%23b" becomes "a #b", while
        // "%2520" stays as it is.
        for (const auto& [from, to] : kEscapes) ReplaceAll(out, from, to);
        WebServerLog.DoAlert(kProc, kLeave);
    } catch (const std::exception&) {
        WebServerLog.DoError(kProc, kError);
    }
    return out;
}

TSRData GetStringIntoTSRData(std::string_view text) {
    constexpr std::string_view kProc = "HTTPTypes.GetStringIntoTSRData";
    WebServerLog.DoAlert(kProc, kEnter);
    TSRData data{};
    try {
        // Made valid first, so that the cut below can rely on well-formed sequences.
        const std::string t = ValidUtf8(TrimText(text));
        size_t n = std::min(t.size(), data.size());
        // Back up to the start of the character the cut would split.
        if (n < t.size())
            while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) --n;
        if (n) std::memcpy(data.data(), t.data(), n);
        WebServerLog.DoAlert(kProc, kLeave);
    } catch (const std::exception&) {
        WebServerLog.DoError(kProc, kError);
    }
    return data;
}

}  // namespace HTTPTypes
