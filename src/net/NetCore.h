// The network core: the one object through which the node uses the peer
// network. It owns the worker pool, the listening server for the peer port and
// the table of accepted connections, creates one outgoing client per
// configured upstream host and picks the main client among them, creates or
// reuses outgoing clients to validators, sends packets to the main client or
// to all accepted peers, and forwards connect and disconnect events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "AppCore/IBaseHandler.h"
#include "AppCore/Logs.h"
#include "AppCore/Types.h"
#include "net/Client.h"
#include "net/ConnectedClient.h"
#include "net/FrameBudget.h"
#include "net/RefusalBurst.h"
#include "net/Server.h"
#include "net/WorkerPool.h"

// Budgets against hostile peers. An accepted connection past either count is
// closed at once; a connection whose partly received frame would take the
// sum over all accepted connections past the byte budget is closed.
constexpr int32_t kMaxPeerConnections = 1024;
constexpr int32_t kMaxPeerConnectionsPerAddress = 32;
constexpr size_t kPeerFrameBudget = size_t{256} << 20;
// Descriptors kept for everything but accepted peers (chain files, wallets,
// logs, outgoing clients, the HTTP server): when the open-file limit is below
// kMaxPeerConnections plus this, fewer peers are accepted.
constexpr long kDescriptorReserve = 512;

struct TNetOptions {
    // Address the peer server listens on; tests use 127.0.0.1.
    std::string ListenIP = "0.0.0.0";
    TClientTimings Timings;
    size_t StartWorkers = 4;
    size_t MaxWorkers = 64;
    int32_t MaxConnections = kMaxPeerConnections;
    int32_t MaxConnectionsPerAddress = kMaxPeerConnectionsPerAddress;
    size_t FrameBudget = kPeerFrameBudget;
};

class TNetCore {
public:
    using TEventConnect = TClient::TEventConnect;
    using TEventDisconnect = TClient::TEventDisconnect;
    using TEventDisconnect2 = TConnectedClient::TEventDisconnect2;

    // Throws "TNetCore.Create not _CSNetCore.TryEnter" while a core of another
    // thread exists. Nothing listens yet.
    TNetCore(std::shared_ptr<IBaseHandler> AHandler, TStrings ANodesHosts, TStrings ApprovedConnectedIPs,
             TNetOptions AOptions = {});
    // Stops the server, ends every connection and client, joins the reconnect
    // threads and the worker pool, then frees them.
    ~TNetCore();
    TNetCore(const TNetCore&) = delete;
    TNetCore& operator=(const TNetCore&) = delete;

    // Listens on the server port and creates the clients of the host list;
    // true when a main client is set.
    bool Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort);
    // Stops the listening server only.
    void Stop();

    // The main client's send result; -1 without a main client.
    int32_t SendPacket(TByteView Buf);
    // To every accepted connection with an address.
    void SendAll(TByteView Buf);
    // To the accepted connections whose peer id is 0.
    void SendToAllClient(TByteView Buf);
    // The client of validator AID at the address, reused or new; empty when the
    // address is refused or a new client cannot connect.
    std::shared_ptr<TClient> ConnectToValidator(uint64_t AID, const std::string& ARemoteAddress, uint16_t ARemotePort);

    std::shared_ptr<TClient> GetMainClient() const;
    void SetMainClient(const std::shared_ptr<TClient>& Value);

    // Address check of inbound peers: not banned, and listed when the approved
    // list is not empty.
    bool CheckRemoteAddress(const std::string& AAddress);

    // Accepted connections admitted at most, after the open-file limit.
    int32_t MaxConnections() const;
    // Bytes that partly received frames of accepted connections hold.
    size_t HeldFrameBytes() const { return FFrameBudget->Used(); }

    // The peer server's port (0 until it listens).
    uint16_t ServerPort() const { return FServer->LocalPort(); }
    const std::shared_ptr<TWorkerPool>& Pool() const { return FPool; }
    std::vector<std::shared_ptr<TClient>> ClientsCopy() const;
    std::vector<std::shared_ptr<TConnectedClient>> ConnectedCopy() const;

    // Set by the owner before Start.
    TEventConnect FEventConnect;
    TEventConnect FEventConnectConsensus;  // never raised
    TEventDisconnect FEventDisconnect;
    TEventDisconnect2 FEventDisconnect2;

private:
    std::shared_ptr<TClient> NewClient(uint64_t AID, bool AMain, int32_t AConnectID);
    void AcceptHandle(const std::shared_ptr<TConnectedClient>& AClient);
    void Handle(const std::shared_ptr<TConnectedClient>& AClient, TBytes AFrame);
    void NewConHandle(const std::string& AAddress);
    void DoOnConnect(const std::shared_ptr<TClient>& AClient);
    void DoOnDisconnect(const std::shared_ptr<TClient>& AClient);
    void DoOnDisconnect2(TConnectedClient& AClient);
    void DropClient(TClient& AClient);
    template <class Pred>
    void SendToConnected(TByteView Buf, const char* AProc, Pred&& APred);
    bool Banned(const std::string& AAddress);
    // The connection caps, checked before a connection is made; the accept
    // loop takes one socket at a time, so nothing is admitted between this
    // check and AcceptHandle.
    bool Admit(const std::string& AAddress);
    // The cap on accepted connections that the open-file limit leaves.
    void FitToOpenFiles();

    const TNetOptions FOptions;
    std::shared_ptr<IBaseHandler> FHandler;
    const TStrings FNodesHosts;
    const TStrings ApprovedConnections;
    TLogs NetLog;
    std::shared_ptr<TWorkerPool> FPool;
    std::unique_ptr<TServer> FServer;

    std::recursive_mutex FCSVal;   // one ConnectToValidator at a time
    mutable std::recursive_mutex FCSMain;  // FMainClient
    mutable std::mutex FCSCon;     // ConnectedClients
    mutable std::mutex FCSClients; // Clients
    std::mutex FCSBan;             // FBanList

    std::weak_ptr<TClient> FMainClient;
    std::vector<std::shared_ptr<TConnectedClient>> ConnectedClients;  // empty slot: free
    // The connections in ConnectedClients, in all and per address; under FCSCon.
    int32_t FConnectedCount = 0;
    std::unordered_map<std::string, int32_t> FPerAddress;
    int32_t FMaxConnections;  // under FCSCon
    TRefusalBurst FCapRefusals;
    const std::shared_ptr<TFrameBudget> FFrameBudget;
    std::vector<std::shared_ptr<TClient>> Clients;
    TStrings FBanList;
};
