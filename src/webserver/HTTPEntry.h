// The HTTP entry of the command handler: one request from an accepted HTTP
// connection answered on the main thread, the connection then closed.
#pragma once

#include <cstdint>
#include <memory>

#include "AppCore/ByteIO.h"
#include "AppCore/Logs.h"
#include "net/IClient.h"
#include "webserver/Abstractions.h"

// Builds the request and its answer, sends the answer and closes `From` in
// every case. `ACount` is the handler's request number; `AHandlerLog` gets
// one line per request (its number and the client's address, nothing of the
// request itself) and the failures.
void AnswerHTTPRequest(const std::shared_ptr<IClient>& From, TByteView ABytes, IDataSource& ASource, uint64_t ACount,
                       TLogs& AHandlerLog);
