// The HTTP listener: a listening server whose accepted sockets become HTTP
// connections. A failed listen leaves it inactive; a failed accept is tried
// again after a short pause.
#pragma once

#include <functional>
#include <memory>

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
    void BeginHTTPAccept();  // needs FCSAcceptCallback
    void ArmHTTPRetry();     // needs FCSAcceptCallback
    void AcceptCallback(const asio::error_code& ec, asio::ip::tcp::socket ASocket);

    const THTTPConnectedClient::TTimeouts FTimeouts;
};
