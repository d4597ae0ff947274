// An outgoing peer connection: connects with a bounded wait, spaces its
// attempts, frames and sends messages one frame at a time, cuts incoming
// frames off the stream and hands each to the command handler, and raises
// connect and disconnect events. A client made to reconnect owns a
// TReconnectThread.
//
// Owned by std::shared_ptr (create with TClient::Create). Every connect makes a
// fresh link (socket and frame buffer); a completion of a replaced link ends
// quietly. Ending (End) drops the handler, disconnects, raises the disconnect
// event unless the link's loss was reported already, and tells the owner; the
// last holder frees the object. Each lost link raises the event once.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "AppCore/IBaseHandler.h"
#include "net/FrameCutter.h"
#include "net/IClient.h"
#include "net/ReconnectThread.h"
#include "net/SendLock.h"
#include "net/Socket.h"

class TClient : public IClient, public std::enable_shared_from_this<TClient> {
public:
    using TEventConnect = std::function<void(const std::shared_ptr<TClient>& AClient)>;
    using TEventDisconnect = std::function<void(const std::shared_ptr<TClient>& AClient)>;
    using TProc = std::function<void()>;
    using TOnEnded = std::function<void(TClient& AClient)>;
    // Consecutive send time-outs beyond which the socket is closed.
    static constexpr int32_t kBadSendLimit = 10;

    static std::shared_ptr<TClient> Create(std::shared_ptr<IBaseHandler> AHandler, uint64_t AID, bool ANeedReconnect,
                                           bool AMain, int32_t AConnectID, std::shared_ptr<TWorkerPool> APool,
                                           TClientTimings ATimings = {});
    ~TClient() override;
    TClient(const TClient&) = delete;
    TClient& operator=(const TClient&) = delete;

    // IClient.
    int32_t GetConnectID() const override { return FConnectID; }
    void SetMain(bool AMain) override { FMain = AMain; }
    bool GetMain() const override { return FMain; }
    void SetID(uint64_t AID) override { FIDNode = AID; }
    uint64_t GetID() const override { return FIDNode; }
    bool GetIgnore() const override { return FIgnored; }
    void SetIgnore(bool Value) override;
    int32_t GetBadSendCount() const override { return FBadSendCount; }
    void DoLog(std::string_view AProc, std::string_view AMsg) override;
    bool Logging() const override;
    // -1: not connected, the send lock stayed busy for the whole wait, a
    // time-out or a failure (each of the last two disconnects).
    int32_t SendMessage(TByteView AData) override;
    std::string GetIP() const override;
    uint16_t GetPort() const override;
    void Disconnect(bool AError) override;
    bool Connected() const override;

    // One connect attempt unless connected (then a heart-beat) or the last
    // attempt was less than the retry spacing ago. An address that reads as
    // 0.0.0.0 (a host name) is never dialled. `FirstConnect` has no effect.
    bool TryConnect(const std::string& AIP, uint16_t APort, bool FirstConnect);
    // A heart-beat while connected.
    void CheckConnect();
    // Ends the client (see above); idempotent.
    void End();
    // Stops the reconnect thread and waits for it (not on that thread itself).
    void StopReconnect();

    // The address to connect to.
    std::string TargetIP() const;
    uint16_t TargetPort() const;
    void SetTarget(const std::string& AIP, uint16_t APort);
    // Given up: no receive is re-armed and the reconnect thread stops.
    bool DestroyAfterDisc() const { return FDestroyAfterDisc; }
    void SetDestroyAfterDisc(bool AValue) { FDestroyAfterDisc = AValue; }
    int32_t CntRecon() const { return FCntRecon; }
    bool ReconnectStarted() const { return FAutoReconnect && FAutoReconnect->Started(); }
    // "--" while disconnected, else " <days> hh:mm:ss" since the connect.
    std::string GetUpTime() const;

    // The owner's procedures; each is called outside the client's locks.
    void SetEvents(TEventConnect AConnect, TEventDisconnect ADisconnect);
    // The main-client procedures.
    void SetMainProcs(TProc AOnConnect, TProc AOnDisconnect);
    void SetOnEnded(TOnEnded AOnEnded);
    // Drops every procedure of the owner.
    void ClearOwner();

private:
    TClient(std::shared_ptr<IBaseHandler> AHandler, uint64_t AID, bool AMain, int32_t AConnectID,
            std::shared_ptr<TWorkerPool> APool, TClientTimings ATimings);

    // One connection: its socket and the frames part-received on it.
    struct TLink {
        std::shared_ptr<TSocket> Socket;
        TFrameCutter Cutter;  // needs FCSCallBack
    };
    std::shared_ptr<TLink> Link() const;
    void StartReceive(const std::shared_ptr<TLink>& ALink);
    void CallBack(const std::shared_ptr<TLink>& ALink, const asio::error_code& ec);
    bool Handle(TBytes AFrame);
    void DoOnConnect();
    void DoOnDisconnect();
    void CallMainProc(bool AConnect);
    // Raises onDisconnect and the disconnect event unless the loss of the
    // current link (or, before any link, the end) was reported already.
    void ReportLossOnce();
    void Log(std::string_view AOperation, const std::string& AMsg) const;
    std::string Id() const { return std::to_string(FIDNode.load()); }

    std::atomic<bool> FIgnored{false};
    std::atomic<int32_t> FBadSendCount{0};
    std::atomic<int32_t> FCount{0};
    const int32_t FConnectID;
    std::atomic<bool> FMain;
    std::atomic<uint64_t> FIDNode;
    std::atomic<bool> FDestroyAfterDisc{false};
    std::atomic<bool> FEnded{false};
    // The disconnect event has been raised since the last connect: every lost
    // link, and the end of the client, is reported once.
    std::atomic<bool> FLossReported{false};
    std::atomic<int32_t> FCntRecon{0};
    // Monotonic milliseconds; 0: none.
    std::atomic<int64_t> FStartTime{0};
    std::atomic<int64_t> FCheckTime{0};
    const TClientTimings FTimings;
    const std::shared_ptr<TWorkerPool> FPool;

    // Addresses and the current link.
    mutable std::mutex FCSFields;
    std::string FIPv4;  // target
    uint16_t FPort = 0;
    std::string ConIP;  // address of the last attempt
    std::string FIP;    // the peer as read from the connected socket
    std::shared_ptr<TLink> FLink;

    // The handler and the owner's procedures; copied under the lock.
    mutable std::mutex FCSOwner;
    std::shared_ptr<IBaseHandler> FHandler;
    std::shared_ptr<const TEventConnect> FEventConnect;
    std::shared_ptr<const TEventDisconnect> FEventDisconnect;
    std::shared_ptr<const TProc> onConnect;
    std::shared_ptr<const TProc> onDisconnect;
    std::shared_ptr<const TOnEnded> FOnEnded;

    std::mutex FCSCallBack;          // a whole receive completion
    std::recursive_mutex FCSConnect; // a whole connect attempt
    TSendLock FCSSend;               // one frame at a time on the wire
    std::recursive_mutex FCSHandle;  // each call of the command handler

    std::unique_ptr<TReconnectThread> FAutoReconnect;
};
