#include "facade/Amounts.h"

#include <cmath>

#include "AppCore/Types.h"

namespace {

// 10^d in single precision, widened.
double PowerOfTen(uint64_t ADecimals) {
    return static_cast<double>(static_cast<float>(std::pow(10.0, static_cast<double>(ADecimals))));
}

// Longer texts (Decimals far beyond any token's) are not built: the fraction
// would be that many zeros.
constexpr uint64_t kMaxTextDecimals = 1u << 16;

}  // namespace

uint64_t AmountFromVolume(double AVolume, uint64_t ADecimals) {
    const double product = ADecimals == 0 ? AVolume : AVolume * PowerOfTen(ADecimals);
    if (!std::isfinite(product) || product < 0) return 0;
    // Rounds half to even: the default rounding mode, which the node never changes.
    const double rounded = std::nearbyint(product);
    if (rounded >= 18446744073709551616.0) return 0;
    return static_cast<uint64_t>(rounded);
}

double VolumeFromAmount(uint64_t AAmount, uint64_t ADecimals) {
    const double amount = static_cast<double>(AAmount);
    return ADecimals == 0 ? amount : amount / PowerOfTen(ADecimals);
}

double VolumeFromWideAmount(unsigned __int128 AAmount, uint64_t ADecimals) {
    const double amount = static_cast<double>(AAmount);
    return ADecimals == 0 ? amount : amount / PowerOfTen(ADecimals);
}

std::string VolumeTextFromAmount(uint64_t AAmount, uint64_t ADecimals) {
    std::string text = UInt64Text(AAmount);
    if (ADecimals == 0) return text;
    if (ADecimals > kMaxTextDecimals) return "0";
    const size_t d = static_cast<size_t>(ADecimals);
    if (text.size() < d) text.insert(0, d - text.size(), '0');
    // The configuration sets the separator; "." until it has been read.
    const std::string sep = DecimalSeparatorText.empty() ? std::string(".") : DecimalSeparatorText;
    text.insert(text.size() - d, sep);
    if (text.compare(0, sep.size(), sep) == 0) text.insert(0, "0");
    while (!text.empty() && text.back() == '0') {
        text.pop_back();
        if (text.size() >= sep.size() && text.compare(text.size() - sep.size(), sep.size(), sep) == 0) {
            text.resize(text.size() - sep.size());
            break;
        }
    }
    return text;
}
