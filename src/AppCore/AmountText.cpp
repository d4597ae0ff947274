/*
 * Turns decimal text into a whole number of smallest units and tells whether such text is above
 * zero. Both public functions first split the text at the dot and refuse anything but digits.
 * ReadAmount then adds digits one by one with an overflow check and rounds those beyond the
 * token's decimals.
 */
#include "AppCore/AmountText.h"

namespace {

struct TAmountParts {
    std::string_view whole, fraction;
};

// "5." and ".5" pass with one part empty; "" and "." do not.
std::optional<TAmountParts> SplitAmount(std::string_view text) {
    const size_t dot = text.find('.');
    TAmountParts p;
    p.whole = text.substr(0, dot);
    if (dot != std::string_view::npos) p.fraction = text.substr(dot + 1);
    if (p.whole.empty() && p.fraction.empty()) return std::nullopt;
    for (std::string_view part : {p.whole, p.fraction})
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;  // a second "." lands here too
    return p;
}

bool PushDigit(uint64_t& v, char c) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so v itself never wraps.
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
    return true;
}

}  // namespace

std::optional<uint64_t> ReadAmount(std::string_view text, unsigned decimals) {
    const auto parts = SplitAmount(text);
    if (!parts) return std::nullopt;
    uint64_t v = 0;
    for (char c : parts->whole)
        if (!PushDigit(v, c)) return std::nullopt;
    const std::string_view frac = parts->fraction;
    // Missing digits count as zeros: "1.5" with 2 decimals gives 150.
    for (unsigned i = 0; i < decimals; ++i)
        if (!PushDigit(v, i < frac.size() ? frac[i] : '0')) return std::nullopt;
    if (frac.size() > decimals) {
        const char first = frac[decimals];
        const bool restNonZero = frac.substr(decimals + 1).find_first_not_of('0') != std::string_view::npos;
        // An exact half goes to the even neighbour: with 2 decimals "0.125" gives 12, "0.135"
        // gives 14 and "0.1251" gives 13.
        const bool up = first > '5' || (first == '5' && (restNonZero || (v & 1)));
        if (up) {
            if (v == UINT64_MAX) return std::nullopt;
            ++v;
        }
    }
    return v;
}

// Looks at digits only, so length cannot overflow it, and "0.001" is positive even where
// ReadAmount rounds it to 0.
bool IsPositiveAmountText(std::string_view text) {
    const auto parts = SplitAmount(text);
    if (!parts) return false;
    return parts->whole.find_first_not_of('0') != std::string_view::npos ||
           parts->fraction.find_first_not_of('0') != std::string_view::npos;
}
