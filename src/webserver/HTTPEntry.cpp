/*
 * Turns the received bytes into a request, the request into a response and sends it, all in one
 * call. Failures end in the handler's log and do not reach the caller.
 */
#include "webserver/HTTPEntry.h"

#include <exception>
#include <string>

#include "webserver/Response.h"

void AnswerHTTPRequest(const std::shared_ptr<IClient>& From, TByteView ABytes, IDataSource& ASource, uint64_t ACount,
                       TLogs& AHandlerLog) {
    constexpr std::string_view kProc = "THandlerCore.HandleReceiveHTTPData";
    // A request's lines reach each file with one write, once it is answered.
    const TLogBatch handlerLines(AHandlerLog);
    const TLogBatch webLines(WebServerLog);
    const std::string who = "Count: " + std::to_string(ACount) + " GetIP: " + (From ? From->GetIP() : std::string());
    try {
        AHandlerLog.DoAlert(kProc, who);
        // The inner block catches a failed parse, answer or send, so control still reaches
        // Disconnect below; otherwise the client would be left with an open connection and no
        // answer.
        try {
            const TRequest request(ABytes);
            const TResponse response(request, ASource);
            if (From) From->SendMessage(response.ByteData);
        } catch (const std::exception& e) {
            AHandlerLog.DoError(kProc, who + " ERROR: " + e.what());
        }
        if (From) From->Disconnect(false);
    } catch (const std::exception& e) {
        AHandlerLog.DoError(kProc, std::string("HandleReceiveHTTPDataR ERROR: ") + e.what());
    }
}
