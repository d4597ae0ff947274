#include "webserver/HTTPCore.h"

#include <exception>

#include "AppCore/Finalization.h"
#include "AppCore/Paths.h"

namespace {
constexpr size_t kHTTPWorkers = 2;
}  // namespace

TWebServer::TWebServer(std::shared_ptr<IBaseHandler> AHandler, THTTPConnectedClient::TTimeouts ATimeouts)
    : FHandler(std::move(AHandler)), FTable(std::make_shared<TTable>()) {
    RegisterFinalization<"WebServer.HTTPCore">();
    try {
        if (const auto paths = Paths.load()) Log.Create("WebServer", paths->GetPathLog());
        FTable->Handler = FHandler;
        // The listener's completions never wait long (a request goes to the
        // main thread, which sends the answer), so a small pool of a fixed size
        // serves them: more threads would only wake one another.
        FPool = TWorkerPool::Create(kHTTPWorkers, kHTTPWorkers);
        FServer = std::make_unique<THTTPServer>(FPool, ATimeouts);
        FServer->FHTTPAcceptHandle = [this](const std::shared_ptr<THTTPConnectedClient>& c) { AcceptHandle(c); };
        FServer->FNewConnectHandle = [handler = FHandler](const std::string& ip) {
            if (handler) handler->HandleConnectClient(ip);
        };
    } catch (const std::exception&) {
        Log.DoError("TWebServer.Create", "procedureError");
    }
}

TWebServer::~TWebServer() {
    try {
        if (IsActive()) Stop();
        Stop();  // connections still open after an earlier stop
        // The listener goes before the pool it runs on is stopped.
        FServer.reset();
        if (FPool) FPool->Stop();
    } catch (const std::exception&) {
        Log.DoError("TWebServer.Destroy", "procedureError");
    }
}

void TWebServer::Start(uint16_t APort) {
    if (FServer) FServer->Start("0.0.0.0", APort);
}

bool TWebServer::IsActive() const { return FServer && FServer->Active(); }

uint16_t TWebServer::LocalPort() const { return FServer ? FServer->LocalPort() : 0; }

size_t TWebServer::TableSize() const {
    std::lock_guard lock(FTable->cs);
    return FTable->ConnectedClients.size();
}

size_t TWebServer::OpenConnections() const {
    std::lock_guard lock(FTable->cs);
    size_t n = 0;
    for (const auto& w : FTable->ConnectedClients) n += !w.expired();
    return n;
}

// Reuses the first expired slot: with live, expired, live it answers 1, with three live ones it
// appends and answers 3. The table never shrinks, because disconnect events keep their slot's
// index.
size_t TWebServer::GetFreeArraySell(TTable& t) {
    for (size_t i = 0; i < t.ConnectedClients.size(); ++i)
        if (t.ConnectedClients[i].expired()) return i;
    t.ConnectedClients.emplace_back();
    return t.ConnectedClients.size() - 1;
}

void TWebServer::AcceptHandle(const std::shared_ptr<THTTPConnectedClient>& AClient) {
    if (!IsActive()) {
        AClient->Detach();
        return;
    }
    try {
        std::lock_guard lock(FTable->cs);
        AClient->SetHTTPHandle([handler = FHandler](const std::shared_ptr<THTTPConnectedClient>& c, TBytes bytes) {
            if (handler) handler->HandleReceiveHTTPData(c, std::move(bytes));
        });
        const size_t i = GetFreeArraySell(*FTable);
        AClient->FId = static_cast<int32_t>(i);
        // The event holds the table weakly, so an open connection does not prolong the table's
        // life; once the table is gone the event does nothing.
        AClient->SetEventDisconnect([table = std::weak_ptr<TTable>(FTable), i](TConnectedClient& c) {
            if (const auto t = table.lock()) t->Delete(i, c.GetSocketIP());
        });
        FTable->ConnectedClients[i] = AClient;
    } catch (const std::exception& e) {
        Log.DoError("TWebServer.Create", std::string("FServer.AcceptHandle ERROR: ") + e.what());
        // The lock ended with the try block, so Detach runs without it.
        AClient->Detach();
    }
}

// The handler is copied under the lock and called after it is released, so it may query the
// server's table without a deadlock.
void TWebServer::TTable::Delete(size_t i, const std::string& ip) {
    std::shared_ptr<IBaseHandler> handler;
    {
        std::lock_guard lock(cs);
        if (i < ConnectedClients.size()) ConnectedClients[i].reset();
        handler = Handler;
    }
    try {
        if (handler) handler->HandleDisconnectClient(ip);
    } catch (const std::exception&) {
        WebServerLog.DoError("TWebServer.DeleteConnectedClient", "procedureError");
    }
}

void TWebServer::Stop() {
    if (FServer) FServer->Stop();
    // Taken out under the lock, ended outside it: an ending connection takes
    // the table lock itself.
    std::vector<std::shared_ptr<THTTPConnectedClient>> open;
    {
        std::lock_guard lock(FTable->cs);
        for (auto& w : FTable->ConnectedClients) {
            if (auto c = w.lock()) open.push_back(std::move(c));
            // Detach drops the disconnect event, so TTable::Delete does not run for these
            // connections; their slots have to be freed here.
            w.reset();
        }
    }
    for (const auto& c : open) c->Detach();
}
