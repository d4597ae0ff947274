// What every data-source operation shares: an exception inside it is logged
// as "SourceData." + the operation's name with "procedureError" in the web
// server's log, and the answer is returned as far as it was filled.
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
