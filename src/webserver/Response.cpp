/*
 * Builds the complete answer inside the constructor: status line and header first, then the routed
 * JSON when the request parsed well. The text is gathered in StrData and copied to ByteData at the
 * end, so ByteData is what gets sent.
 */
#include "webserver/Response.h"

#include <exception>

#include "AppCore/Logs.h"
#include "webserver/JsonAnswer.h"
#include "webserver/Routes.h"

// Codes -1 and -2 both fall to the default.
std::string StatusText(int32_t StatusCode) {
    switch (StatusCode) {
        case 0: return "200 OK";
        case -3: return "418 I'm a Teapot";
        default: return "400 Bad Request";
    }
}

TResponse::TResponse(const TRequest& Request, IDataSource& AApiDataSource) {
    constexpr std::string_view kProc = "TResponse.Create";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    try {
        Reset();
        // The status line is fixed before routing, so a refusal by a route still goes out as 200
        // OK, with "success" false in the JSON.
        StrData = "HTTP/1.1 " + StatusText(Request.StatusCode);
        FHeaders.AddHeader("Content-Type", "application/json");
        // AddHeader already ended its line with CR LF, so the last CR LF here makes the blank line
        // before the body.
        StrData += "\r\n" + FHeaders.FData + "\r\n";
        if (Request.StatusCode == 0) {
            TJsonAnswer answer = TJsonAnswer::object();
            try {
                RouteRequest(Request, FParams, FBody, AApiDataSource, answer);
            } catch (const std::exception& e) {
                answer["success"] = false;
                answer["error"] = e.what();
            }
            StrData += PrintAnswer(answer);
        }
        ByteData.assign(StrData.begin(), StrData.end());
        WebServerLog.DoAlert(kProc, "procedureLeave");
    } catch (const std::exception&) {
        WebServerLog.DoError(kProc, "procedureError");
        // Whatever text was built before the failure is sent, possibly just the head; bytes
        // already assigned are kept.
        if (ByteData.empty()) ByteData.assign(StrData.begin(), StrData.end());
    }
}

TResponse::~TResponse() {
    constexpr std::string_view kProc = "TResponse.Destroy";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    Reset();
    WebServerLog.DoAlert(kProc, "procedureLeave");
}

void TResponse::Reset() {
    constexpr std::string_view kProc = "TResponse.Reset";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    ByteData.clear();
    StrData.clear();
    FHeaders.FData.clear();
    FParams.FData.clear();
    FBody.FData.clear();
    WebServerLog.DoAlert(kProc, "procedureLeave");
}
