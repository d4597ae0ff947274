// The HTTP listener: the listening server's accept loop, whose accepted sockets
// become HTTP connections. A failed listen is logged and leaves it inactive; a
// failed accept is tried again after a short pause.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "net/Server.h"
#include "webserver/HTTPConnectedClient.h"

class THTTPServer : public TServer {
public:
    using THTTPAcceptHandle = std::function<void(const std::shared_ptr<THTTPConnectedClient>& AClient)>;

    explicit THTTPServer(std::shared_ptr<TWorkerPool> APool,
                         THTTPConnectedClient::TTimeouts ATimeouts = THTTPConnectedClient::TTimeouts{});

    // Listens and arms the first accept; a failure is logged, never thrown.
    void Start(const std::string& AIP, uint16_t APort) override;

    // Called for every new connection before its first read.
    THTTPAcceptHandle FHTTPAcceptHandle;

private:
    // Every socket becomes a THTTPConnectedClient; no address check.
    TNext TakeSocket(asio::ip::tcp::socket ASocket) override;
    std::string AcceptProc() const override;

    const THTTPConnectedClient::TTimeouts FTimeouts;
};
