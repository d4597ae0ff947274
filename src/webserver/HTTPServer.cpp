/*
 * Wraps each accepted socket in an HTTP connection, offers it to the owner and then starts its
 * first read. The value TakeSocket returns steers the accept loop of the base class.
 */
#include "webserver/HTTPServer.h"

#include <exception>

THTTPServer::THTTPServer(std::shared_ptr<TWorkerPool> APool, THTTPConnectedClient::TTimeouts ATimeouts)
    : TServer(std::move(APool), "THTTPServer"), FTimeouts(ATimeouts) {
    FLogArming = false;  // its log has a line per connection, none per armed accept
}

void THTTPServer::Start(const std::string& AIP, uint16_t APort) {
    try {
        TServer::Start(AIP, APort);
    } catch (const std::exception& e) {
        FLog.DoError("THTTPServer.Start", e.what());
    }
}

std::string THTTPServer::AcceptProc() const { return "THTTPServer.AcceptCallback"; }

THTTPServer::TNext THTTPServer::TakeSocket(asio::ip::tcp::socket ASocket) {
    const std::string proc = AcceptProc();
    try {
        auto socket = std::make_shared<TSocket>(FPool, std::move(ASocket));
        std::shared_ptr<THTTPConnectedClient> client;
        try {
            // When the connection object cannot be made, the socket is closed and the loop is
            // asked to pause; later failures are logged and accepting goes on at once.
            client = std::make_shared<THTTPConnectedClient>(FCnt, socket, FTimeouts);
            FLog.DoAlert(proc, "ConnectedClient: " + socket->RemoteIP() + ":" + std::to_string(socket->RemotePort()));
        } catch (const std::exception& e) {
            FLog.DoError(proc, std::string("Create(AcceptedSocket) ERROR: ") + e.what());
            socket->Close();
            return TNext::Pause;
        }
        try {
            // Must come before StartReceive: the owner installs the request handle here, and a
            // request that finds no handle is dropped unanswered.
            if (FHTTPAcceptHandle) FHTTPAcceptHandle(client);
        } catch (const std::exception& e) {
            FLog.DoError(proc, std::string("FAcceptHandle ERROR: ") + e.what());
        }
        // A connection the owner did not take is already closed: nothing more.
        if (!client->Ended()) {
            // A failing notification has its own catch, so the connection still gets its first
            // read.
            try {
                if (FNewConnectHandle) FNewConnectHandle(client->GetSocketIP());
            } catch (const std::exception& e) {
                FLog.DoError(proc, std::string("FNewConnectHandle ERROR: ") + e.what());
            }
            client->StartReceive();
        }
    } catch (const std::exception& e) {
        FLog.DoError(proc, e.what());
    }
    return TNext::Accept;
}
