// The web server: owns the HTTP listener and its worker threads, keeps the
// table of open HTTP connections and hands every request to the command
// handler, which answers it on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "AppCore/IBaseHandler.h"
#include "AppCore/Logs.h"
#include "webserver/HTTPServer.h"

class TWebServer {
public:
    explicit TWebServer(std::shared_ptr<IBaseHandler> AHandler,
                        THTTPConnectedClient::TTimeouts ATimeouts = THTTPConnectedClient::TTimeouts{});
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    // Listens on all local addresses at the port (0: one the system picks).
    void Start(uint16_t APort);
    // Stops listening and ends every open connection; it may be started again.
    void Stop();
    bool IsActive() const;
    bool GetServerStatus() const { return IsActive(); }
    uint16_t LocalPort() const;
    // Slots of the connection table, used or free.
    size_t TableSize() const;
    size_t OpenConnections() const;

private:
    // The connection table, shared with the connections' disconnect events so
    // that a connection ending on a socket thread never reaches a freed server.
    struct TTable {
        std::mutex cs;
        std::vector<std::weak_ptr<THTTPConnectedClient>> ConnectedClients;
        std::shared_ptr<IBaseHandler> Handler;
        void Delete(size_t i, const std::string& ip);
    };

    void AcceptHandle(const std::shared_ptr<THTTPConnectedClient>& AClient);
    static size_t GetFreeArraySell(TTable& t);  // needs t.cs

    TLogs Log;
    const std::shared_ptr<IBaseHandler> FHandler;
    std::shared_ptr<TWorkerPool> FPool;
    std::shared_ptr<TTable> FTable;
    std::unique_ptr<THTTPServer> FServer;
};
