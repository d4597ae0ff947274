#include "webserver/HTTPServer.h"

#include <exception>

#include "platform/OpenFiles.h"

THTTPServer::THTTPServer(std::shared_ptr<TWorkerPool> APool, THTTPConnectedClient::TTimeouts ATimeouts)
    : TServer(std::move(APool), "THTTPServer"), FTimeouts(ATimeouts) {}

void THTTPServer::Start(const std::string& AIP, uint16_t APort) {
    platform::RaiseOpenFileLimit();
    std::lock_guard lock(FCSAcceptCallback);
    FCnt = 0;
    FIP = AIP;
    FPort = APort;
    try {
        Listen();
        FActiveStatus = true;
        BeginHTTPAccept();
    } catch (const std::exception& e) {
        FActiveStatus = false;
        FLog.DoError("THTTPServer.Start", e.what());
    }
}

void THTTPServer::BeginHTTPAccept() {
    if (!FActiveStatus || !FPool->Running()) return;
    try {
        ++FPending;
        FAcceptor.async_accept(FPool->Context(), [this](const asio::error_code& ec, asio::ip::tcp::socket s) {
            TWorkerPool::TBusy busy(*FPool);
            AcceptCallback(ec, std::move(s));
        });
    } catch (const std::exception& e) {
        --FPending;
        FLog.DoError("THTTPServer.AcceptCallback", e.what());
    }
}

void THTTPServer::ArmHTTPRetry() {
    ++FPending;
    FRetry.expires_after(kAcceptRetry);
    FRetry.async_wait([this](const asio::error_code&) {
        TWorkerPool::TBusy busy(*FPool);
        std::lock_guard lock(FCSAcceptCallback);
        OperationDone();
        BeginHTTPAccept();
    });
}

void THTTPServer::AcceptCallback(const asio::error_code& ec, asio::ip::tcp::socket ASocket) {
    constexpr std::string_view kProc = "THTTPServer.AcceptCallback";
    std::unique_lock lock(FCSAcceptCallback);
    ++FCnt;
    OperationDone();
    if (!FActiveStatus) return;
    if (ec) {
        FLog.DoError(kProc, "Socket.EndAccept ERROR: " + ec.message());
        ArmHTTPRetry();
        return;
    }
    try {
        auto socket = std::make_shared<TSocket>(FPool, std::move(ASocket));
        std::shared_ptr<THTTPConnectedClient> client;
        try {
            client = std::make_shared<THTTPConnectedClient>(FCnt, socket, FTimeouts);
            FLog.DoAlert(kProc, "ConnectedClient: " + socket->RemoteIP() + ":" + std::to_string(socket->RemotePort()));
        } catch (const std::exception& e) {
            FLog.DoError(kProc, std::string("Create(AcceptedSocket) ERROR: ") + e.what());
            socket->Close();
            ArmHTTPRetry();
            return;
        }
        try {
            if (FHTTPAcceptHandle) FHTTPAcceptHandle(client);
        } catch (const std::exception& e) {
            FLog.DoError(kProc, std::string("FAcceptHandle ERROR: ") + e.what());
        }
        // A connection the owner did not take is already closed: nothing more.
        if (!client->Ended()) {
            try {
                if (FNewConnectHandle) FNewConnectHandle(client->GetSocketIP());
            } catch (const std::exception& e) {
                FLog.DoError(kProc, std::string("FNewConnectHandle ERROR: ") + e.what());
            }
            client->StartReceive();
        }
    } catch (const std::exception& e) {
        FLog.DoError(kProc, e.what());
    }
    BeginHTTPAccept();
}
