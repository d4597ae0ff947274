/*
 * Turns received bytes into the method, path, headers and body that routing reads. The constructor
 * copies the bytes and parses them once; each failed check sets a negative StatusCode and stops,
 * so fields after that point keep their reset values. StatusCode stays 0 only when every check
 * passes.
 */
#include "webserver/Request.h"

#include <exception>
#include <string_view>

#include "AppCore/Logs.h"
#include "webserver/RequestFrame.h"
#include "webserver/Utf8Text.h"

TRequest::TRequest(TByteView AData) {
    constexpr std::string_view kProc = "TRequest.Create";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    try {
        Reset();
        ByteData.assign(AData.begin(), AData.end());
        Parse();
        WebServerLog.DoAlert(kProc, "procedureLeave");
    } catch (const std::exception&) {
        // An exception while copying or parsing is reported like a malformed request.
        StatusCode = -1;
        WebServerLog.DoError(kProc, "procedureError");
    }
}

TRequest::~TRequest() {
    constexpr std::string_view kProc = "TRequest.Destroy";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    Reset();
    WebServerLog.DoAlert(kProc, "procedureLeave");
}

void TRequest::Reset() {
    constexpr std::string_view kProc = "TRequest.Reset";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    StatusCode = 0;
    ByteData.clear();
    StrData.clear();
    URIPath.clear();
    HTTPVer.clear();
    Method = ReqType::stUnknown;
    FHeaders.FData.clear();
    FBody.FData.clear();
    WebServerLog.DoAlert(kProc, "procedureLeave");
}

void TRequest::Parse() {
    constexpr std::string_view kProc = "TRequest.Parse";
    WebServerLog.DoAlert(kProc, "procedureEnter");
    const std::string_view bytes(reinterpret_cast<const char*>(ByteData.data()), ByteData.size());
    // A request that still needs more bytes ends as -1 too, so the caller has to collect a
    // complete one first.
    const TRequestFrame frame = ScanRequest(bytes);
    // A request line followed at once by the blank line has no header block.
    if (frame.State != TRequestFrame::TState::Complete || frame.LineEnd == frame.HeadEnd) {
        StatusCode = -1;
        return;
    }
    const std::string line = ValidUtf8(bytes.substr(0, frame.LineEnd));
    // For "GET /api/x/ HTTP/1.1", "Host: a" and a blank line, LineEnd is 20 and HeadEnd 29: the
    // headers are the 7 bytes from 22 and the body starts at 33.
    FHeaders.FData = ValidUtf8(bytes.substr(frame.LineEnd + 2, frame.HeadEnd - (frame.LineEnd + 2)));
    StrData = ValidUtf8(bytes.substr(frame.HeadEnd + 4, frame.Length - (frame.HeadEnd + 4)));
    FBody.FData = StrData;

    size_t pathStart;
    if (line.starts_with("GET")) {
        Method = ReqType::stGet;
        pathStart = 4;
    } else if (line.starts_with("POST")) {
        Method = ReqType::stPost;
        pathStart = 5;
    } else {
        StatusCode = -2;
        return;
    }
    const size_t ver = line.find("HTTP/");
    if (ver == std::string::npos) {
        StatusCode = -1;
        return;
    }
    HTTPVer = line.substr(ver + 5, 3);
    if (HTTPVer != "1.1") {
        StatusCode = -3;
        return;
    }
    // The comparison keeps the unsigned subtraction from wrapping: in "GETHTTP/1.1" ver is 3 and
    // pathStart 4.
    URIPath = ver > pathStart ? TrimText(std::string_view(line).substr(pathStart, ver - pathStart)) : std::string();
    // This prefix is case-sensitive, although the rest of a route's path is later matched in any
    // case.
    if (!URIPath.starts_with("/api/")) {
        StatusCode = -1;
        return;
    }
    WebServerLog.DoAlert(kProc, "procedureLeave");
}
