// What every data-source operation shares: an exception inside it is logged
// as "SourceData." + the operation's name with "procedureError" in the web
// server's log, and the answer is returned as far as it was filled; and the
// answer's "success" member, with the "error" that says why not.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "AppCore/Logs.h"
#include "webserver/Abstractions.h"

template <class F>
TJsonAnswer GuardedAnswer(std::string_view operation, F fill) {
    TJsonAnswer answer = TJsonAnswer::object();
    try {
        fill(answer);
    } catch (const std::exception&) {
        WebServerLog.DoError(std::string("SourceData.").append(operation), "procedureError");
    }
    return answer;
}

// Writes whether the answer holds what was asked for and, when not, why;
// returns `ok`.
inline bool Succeeds(TJsonAnswer& answer, bool ok, std::string_view error) {
    answer["success"] = ok;
    if (!ok) answer["error"] = error;
    return ok;
}
