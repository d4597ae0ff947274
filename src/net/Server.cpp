/*
 * Listens on one IPv4 endpoint and turns each accepted socket into a connected client. One accept
 * is armed at a time: its completion handles the socket and then arms the next, waits on a timer
 * after an error, or opens the listener again. FCSAcceptCallback guards the state and is held
 * through the whole completion, so the handlers run under it. FPending counts armed accepts and
 * timer waits, and Stop waits for it to reach 0.
 */
#include "net/Server.h"

#include <fcntl.h>

#include <cstdio>
#include <exception>

#include "AppCore/Paths.h"
#include "platform/OpenFiles.h"

TServer::TServer(std::shared_ptr<TWorkerPool> APool, std::string AClassName)
    : FPool(std::move(APool)), FClassName(std::move(AClassName)), FAcceptor(FPool->Context()), FRetry(FPool->Context()) {
    const auto paths = Paths.load();
    FLog.Create(FClassName + ".log", paths ? paths->GetPathLog() : std::string());
}

TServer::~TServer() {
    std::printf("%s.Destroy [START]\n", FClassName.c_str());
    std::fflush(stdout);
    Stop();
    std::printf("%s.Destroy [STOP]\n", FClassName.c_str());
    std::fflush(stdout);
}

bool TServer::Active() const {
    std::lock_guard lock(const_cast<std::recursive_mutex&>(FCSAcceptCallback));
    return FActiveStatus;
}

uint16_t TServer::LocalPort() const {
    std::lock_guard lock(const_cast<std::recursive_mutex&>(FCSAcceptCallback));
    return FLocalPort;
}

int32_t TServer::AcceptCount() const {
    std::lock_guard lock(const_cast<std::recursive_mutex&>(FCSAcceptCallback));
    return FCnt;
}

void TServer::Start(const std::string& AIP, uint16_t APort) {
    platform::RaiseOpenFileLimit();
    std::lock_guard lock(FCSAcceptCallback);
    FCnt = 0;
    FIP = AIP;
    FPort = APort;
    FActiveStatus = true;
    try {
        Listen();
    } catch (...) {
        // The server counts as active only if listening succeeded; the caller gets the exception.
        FActiveStatus = false;
        throw;
    }
    BeginAccept();
}

void TServer::Listen() {
    asio::error_code ignored;
    // Also called to listen again, so an acceptor that is still open is closed first; on a closed
    // one this does nothing.
    FAcceptor.close(ignored);
    const asio::ip::tcp::endpoint at(asio::ip::make_address_v4(FIP), FPort);
    FAcceptor.open(at.protocol());
    ::fcntl(FAcceptor.native_handle(), F_SETFD, FD_CLOEXEC);
    FAcceptor.set_option(asio::socket_base::reuse_address(true));
    FAcceptor.bind(at);
    FAcceptor.listen();
    // With port 0 the system picks one, so the real port is read back here.
    FLocalPort = FAcceptor.local_endpoint().port();
}

// Needs FCSAcceptCallback held. Does nothing once the server or pool has stopped, which is how the
// accept chain ends.
void TServer::BeginAccept() {
    if (!FActiveStatus || !FPool->Running()) {
        if (FLogArming) FLog.DoAlert(FClassName + ".AcceptCallback", " [EXIT] Cnt: " + std::to_string(FCnt));
        return;
    }
    try {
        // Counted before arming and taken back in the catch, so that Stop neither misses an armed
        // accept nor waits for one that was never armed.
        ++FPending;
        FAcceptor.async_accept(FPool->Context(), [this](const asio::error_code& ec, asio::ip::tcp::socket s) {
            TWorkerPool::TBusy busy(*FPool);
            AcceptCallback(ec, std::move(s));
        });
        if (FLogArming) FLog.DoAlert(FClassName + ".AcceptCallback", " BeginAccept Cnt: " + std::to_string(FCnt + 1));
    } catch (const std::exception& e) {
        --FPending;
        FLog.DoError(FClassName + ".BeginAccept() Cnt: " + std::to_string(FCnt), e.what());
    }
}

void TServer::ArmRetry() {
    ++FPending;
    FRetry.expires_after(kAcceptRetry);
    // The error code is ignored because a cancelled wait must also lower FPending; BeginAccept
    // then sees the inactive state and arms nothing.
    FRetry.async_wait([this](const asio::error_code&) {
        TWorkerPool::TBusy busy(*FPool);
        std::lock_guard lock(FCSAcceptCallback);
        OperationDone();
        BeginAccept();
    });
}

void TServer::ListenAgain() {
    try {
        Listen();
        BeginAccept();
    } catch (const std::exception& e) {
        // Without a listener no accept is armed, so the server stays inactive until the next
        // Start.
        FActiveStatus = false;
        FLog.DoError(FClassName + ".Start", std::string("ERROR: ") + e.what());
    }
}

void TServer::OperationDone() {
    if (--FPending == 0) ServerStoped.notify_all();
}

void TServer::AcceptCallback(const asio::error_code& ec, asio::ip::tcp::socket ASocket) {
    std::unique_lock lock(FCSAcceptCallback);
    ++FCnt;
    // Comes before the active test, because an accept aborted by Stop must still be counted down
    // or Stop would wait its full time.
    OperationDone();
    if (!FActiveStatus) return;
    if (ec) {
        FLog.DoError(AcceptProc(), "Socket.EndAccept ERROR: " + ec.message());
        ArmRetry();
        return;
    }
    switch (TakeSocket(std::move(ASocket))) {
        case TNext::Accept:
            BeginAccept();
            break;
        case TNext::Pause:
            ArmRetry();
            break;
        case TNext::Listen:
            ListenAgain();
            break;
    }
}

std::string TServer::AcceptProc() const { return FClassName + ".AcceptCallback Cnt: " + std::to_string(FCnt); }

TServer::TNext TServer::TakeSocket(asio::ip::tcp::socket ASocket) {
    const std::string proc = AcceptProc();
    try {
        auto socket = std::make_shared<TSocket>(FPool, std::move(ASocket));
        const std::string address = socket->RemoteIP();
        if (!FCheckHandle(address)) {
            socket->Close();  // a refused peer is closed, never read
            return TNext::Accept;
        }
        std::shared_ptr<TConnectedClient> client;
        try {
            client = std::make_shared<TConnectedClient>(FCnt, socket);
            FLog.DoAlert(FClassName + ".AcceptCallback",
                         "ConnectedClient: " + address + ":" + std::to_string(socket->RemotePort()));
        } catch (const std::exception& e) {
            FLog.DoError(proc, std::string("Create(AcceptedSocket) ERROR: ") + e.what());
            socket->Close();
            return TNext::Accept;
        }
        // This callback and the next each have their own try, so a failure in one is logged and
        // the client still goes on to receive.
        try {
            FAcceptHandle(client);
        } catch (const std::exception& e) {
            FLog.DoError(proc, std::string("FAcceptHandle ERROR: ") + e.what());
        }
        FLog.DoAlert(proc, "IP: " + address + ":" + std::to_string(socket->RemotePort()));
        try {
            FNewConnectHandle(client->GetSocketIP());
        } catch (const std::exception& e) {
            FLog.DoError(proc, std::string("FNewConnectHandle ERROR: ") + e.what());
        }
        // Comes last, since FAcceptHandle installs the frame handler that receiving depends on.
        client->StartReceive();
        return TNext::Accept;
    } catch (const std::exception& e) {
        // Unexpected: listen again at once on the same address.
        FLog.DoError(FClassName + ".AcceptCallback() Cnt: " + std::to_string(FCnt), e.what());
        return TNext::Listen;
    }
}

void TServer::Stop() {
    std::unique_lock lock(FCSAcceptCallback);
    if (!FActiveStatus) {
        // A repeated Stop, such as the destructor's, still waits for operations left over from the
        // first.
        ServerStoped.wait_for(lock, kStopWait, [this] { return FPending == 0; });
        return;
    }
    try {
        // Cleared before the cancel and close, so the completions they cause do not arm new work.
        FActiveStatus = false;
        asio::error_code ignored;
        FRetry.cancel();
        FAcceptor.close(ignored);
        // The wait releases the lock, which those completions need to count themselves down;
        // kStopWait bounds it.
        if (!ServerStoped.wait_for(lock, kStopWait, [this] { return FPending == 0; }))
            FLog.DoError(FClassName + ".Stop", "ERROR: an accept did not end");
    } catch (const std::exception& e) {
        FLog.DoError(FClassName + ".Stop", std::string("ERROR: ") + e.what());
    }
}
