// An accepted peer connection: cuts incoming frames off the stream and hands
// each to its frame handler, sends framed messages within a bounded wait, and
// ends itself when the peer goes away. Owned by std::shared_ptr: the owner's
// table and the pending receive each hold one; ending drops the handler,
// raises the disconnect event and leaves the owner's table, and the last
// holder frees it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "AppCore/Logs.h"
#include "net/FrameCutter.h"
#include "net/IClient.h"
#include "net/SendLock.h"
#include "net/Socket.h"

class TConnectedClient : public IClient, public std::enable_shared_from_this<TConnectedClient> {
public:
    // Called for every whole frame, one at a time per connection.
    using THandle = std::function<void(const std::shared_ptr<TConnectedClient>& AClient, TBytes AFrame)>;
    using TEventDisconnect2 = std::function<void(TConnectedClient& AClient)>;
    // Send and lock waits, unless the owner sets another.
    static constexpr std::chrono::milliseconds kSendTimeout{5000};
    // Consecutive send time-outs that close the connection.
    static constexpr int32_t kBadSendLimit = 5;

    TConnectedClient(int32_t AConnectID, std::shared_ptr<TSocket> ASocket);
    ~TConnectedClient() override;
    TConnectedClient(const TConnectedClient&) = delete;
    TConnectedClient& operator=(const TConnectedClient&) = delete;

    // IClient.
    int32_t GetConnectID() const override { return FConnectID; }
    void SetMain(bool) override {}
    bool GetMain() const override { return false; }
    void SetID(uint64_t AID) override { FIDNode = AID; }
    uint64_t GetID() const override { return FIDNode; }
    bool GetIgnore() const override { return FIgnored; }
    void SetIgnore(bool Value) override { FIgnored = Value; }
    int32_t GetBadSendCount() const override { return FBadSendCount; }
    void DoLog(std::string_view AProc, std::string_view AMsg) override;
    bool Logging() const override;
    // -1: not connected; -10: the send failed or did not complete in time.
    int32_t SendMessage(TByteView AData) override;
    std::string GetIP() const override { return FIP; }
    uint16_t GetPort() const override { return FPort; }
    // Closes the socket; the pending receive then ends the connection. On a
    // connection already closed it raises the disconnect event.
    void Disconnect(bool AError) override;
    bool Connected() const override { return !FSocket->Closed(); }

    // Arms the receive; on a closed socket the connection ends instead.
    virtual void StartReceive();
    // The peer's address while connected, else empty; the port likewise, else 0.
    std::string GetSocketIP() const { return Connected() ? FSocket->RemoteIP() : std::string(); }
    uint16_t GetSocketPort() const { return Connected() ? FSocket->RemotePort() : 0; }

    void SetSendTimeout(std::chrono::milliseconds ATimeout) { FSendTimeout = ATimeout.count(); }
    // Set by the owner before the first receive.
    void SetHandle(THandle AHandle);
    void SetEventDisconnect(TEventDisconnect2 AEvent);
    // The budget that partly received frames are taken from; a frame that
    // would pass it closes the connection. Set before the first receive.
    void SetFrameBudget(std::shared_ptr<TFrameBudget> ABudget);
    // Drops the handler and the event: nothing calls into the owner afterwards.
    void ClearOwner();
    int32_t FId = -1;  // slot in the owner's table

    // Closes, drops the handler, raises the disconnect event once; idempotent.
    void End();
    bool Ended() const { return FEnded; }

protected:
    const std::shared_ptr<TSocket>& Socket() const { return FSocket; }
    void DoOnDisconnect();
    // Sends the bytes as they are, holding the send lock for the whole send.
    int32_t SocketSend(TByteView AHead, TByteView ABody);
    virtual std::string ClassName() const { return "TConnectedClient"; }

private:
    void CallBack(const asio::error_code& ec);
    // False when the frame is to be dropped with everything buffered behind it.
    bool HandleFrame(TBytes& frame, TSocket::TClock::time_point start);
    // Logs a close at the frame budget, once per burst of such closes.
    void LogOverBudget();

    std::atomic<bool> FIgnored{false};
    std::atomic<int32_t> FBadSendCount{0};
    // Second drop flag, tested with FIgnored; set by nothing in the network.
    std::atomic<bool> FBadClient{false};
    std::atomic<int32_t> FCount{0};
    const int32_t FConnectID;
    std::atomic<uint64_t> FIDNode{0};
    const std::shared_ptr<TSocket> FSocket;
    const std::string FIP;
    const uint16_t FPort;
    std::atomic<bool> FEnded{false};
    // The disconnect event has been raised (once per connection).
    std::atomic<bool> FLossReported{false};
    std::atomic<int64_t> FSendTimeout{kSendTimeout.count()};  // milliseconds

    // The owner's procedures; copied under the lock, called outside it.
    mutable std::mutex FCSOwner;
    std::shared_ptr<const THandle> FHandle;
    std::shared_ptr<const TEventDisconnect2> FEventDisconnect;

    // Held for a whole receive completion.
    std::mutex FCSCallBack;
    TFrameCutter FCutter;  // needs FCSCallBack
    // Held around each frame-handler call.
    std::recursive_mutex FCSHandle;
    // One frame at a time on the wire.
    TSendLock FCSSend;
};
