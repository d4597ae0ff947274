// A listening TCP server: keeps one accept pending on the worker pool and turns
// every admitted socket into a TConnectedClient. The owner decides what
// happens with each new connection through three procedures, all set before
// Start: an address check, an accept handler and a new-connection handler.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "AppCore/Logs.h"
#include "net/ConnectedClient.h"
#include "net/WorkerPool.h"

class TServer {
public:
    using TAcceptHandle = std::function<void(const std::shared_ptr<TConnectedClient>& AClient)>;
    using TNewConnectHandle = std::function<void(const std::string& AIP)>;
    using TCheckHandle = std::function<bool(const std::string& AIP)>;
    // After a failed accept the next one waits this long (a failing accept
    // fails again at once).
    static constexpr std::chrono::milliseconds kAcceptRetry{100};
    static constexpr std::chrono::milliseconds kStopWait{10000};

    // `AClassName` names the log file (class name + ".log" in the log folder)
    // and the log lines.
    explicit TServer(std::shared_ptr<TWorkerPool> APool, std::string AClassName = "TServer");
    virtual ~TServer();
    TServer(const TServer&) = delete;
    TServer& operator=(const TServer&) = delete;

    // Listens on AIP:APort and arms the first accept; throws when it cannot listen.
    virtual void Start(const std::string& AIP, uint16_t APort);
    // Closes the listening socket and waits (at most kStopWait) until no accept
    // is pending. Nothing when not started.
    void Stop();

    bool Active() const;
    // The port actually listened on (the given one, or the one chosen for 0).
    uint16_t LocalPort() const;
    int32_t AcceptCount() const;

    TAcceptHandle FAcceptHandle;
    TNewConnectHandle FNewConnectHandle;
    TCheckHandle FCheckHandle;

protected:
    // What the accept loop does once an accepted socket has been taken: arm the
    // next accept at once, after kAcceptRetry, or listen anew first.
    enum class TNext { Accept, Pause, Listen };

    // Takes one accepted socket, with FCSAcceptCallback held; never throws.
    // Here: the address check, then a TConnectedClient handed to the three
    // procedures; a subclass takes its sockets its own way.
    virtual TNext TakeSocket(asio::ip::tcp::socket ASocket);
    // The procedure named in the accept completion's log lines.
    virtual std::string AcceptProc() const;

    const std::shared_ptr<TWorkerPool> FPool;
    TLogs FLog;
    int32_t FCnt = 0;     // accept completions since Start
    bool FLogArming = true;  // whether every armed accept writes an alert line

private:
    // Opens, binds and listens.
    void Listen();
    // Arms one accept, or the retry timer.
    void BeginAccept();
    void ArmRetry();
    // Listens again on the same address after an unexpected fault; a failure
    // leaves the server inactive.
    void ListenAgain();
    // The accept completion: counts it, retries a failed accept after a pause,
    // hands a socket to TakeSocket and arms what it answers.
    void AcceptCallback(const asio::error_code& ec, asio::ip::tcp::socket ASocket);
    // Ends one pending operation.
    void OperationDone();

    const std::string FClassName;
    // Held for every completion and around the acceptor; every private
    // procedure above needs it.
    std::recursive_mutex FCSAcceptCallback;
    asio::ip::tcp::acceptor FAcceptor;
    asio::steady_timer FRetry;
    std::string FIP;
    uint16_t FPort = 0;
    uint16_t FLocalPort = 0;
    bool FActiveStatus = false;
    int FPending = 0;  // accepts and retry timers armed
    std::condition_variable_any ServerStoped;
};
