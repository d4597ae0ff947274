/*
 * Converts numbers for the JSON answers and prints the finished answers.
 */
#include "webserver/JsonAnswer.h"

#include <cmath>

TJsonAnswer JsonFromDouble(double v) {
    constexpr double kExact = 9007199254740992.0;  // 2^53
    // The finite and range tests come before the cast, which therefore cannot overflow.
    if (std::isfinite(v) && std::fabs(v) < kExact && std::trunc(v) == v) return TJsonAnswer(static_cast<int64_t>(v));
    return TJsonAnswer(v);
}

std::string PrintAnswer(const TJsonAnswer& answer) {
    return answer.dump(-1, ' ', false, TJsonAnswer::error_handler_t::replace);
}
