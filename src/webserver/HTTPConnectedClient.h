// One accepted HTTP connection: gathers one request (its header block, then
// its body), hands it to the main thread and returns; sends the answer bytes
// as they are; then ends sending, reads what the client still sends until it
// closes or the drain time passes, and closes, so that unread input never
// resets the answer away.
#pragma once

#include <asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include "net/ConnectedClient.h"

class THTTPConnectedClient : public TConnectedClient {
public:
    using THandle = std::function<void(const std::shared_ptr<THTTPConnectedClient>& AClient, TBytes ARequest)>;
    struct TTimeouts {
        std::chrono::milliseconds Request{30000};  // to receive the whole request
        std::chrono::milliseconds TakeUp{120000};  // for the main thread to take it up
        std::chrono::milliseconds Drain{5000};     // after the answer, for the client to close
    };

    THTTPConnectedClient(int32_t AConnectID, std::shared_ptr<TSocket> ASocket, TTimeouts ATimeouts);
    ~THTTPConnectedClient() override;

    // Arms the next read of the request; on a closed socket the connection ends.
    void StartReceive() override;
    // The bytes unchanged, no length in front: bytes sent, or -1.
    int32_t SendMessage(TByteView AData) override;
    // Ends sending and closes once the client has closed or the drain time
    // has passed.
    void Disconnect(bool AError) override;

    void SetHTTPHandle(THandle AHandle);
    // Drops the handle and the disconnect event and ends the connection now:
    // nothing calls into the owner afterwards.
    void Detach();

protected:
    std::string ClassName() const override { return "THTTPConnectedClient"; }

private:
    void OnReadable(const asio::error_code& ec);
    void OnDrainReadable(const asio::error_code& ec);
    void HandleOnMain(const TBytes& ARequest, std::chrono::steady_clock::time_point APosted);
    // Cancels the timers and ends the connection.
    void Finish();
    void ArmTimer(asio::steady_timer& ATimer, std::chrono::milliseconds AAfter);

    const TTimeouts FTimeouts;
    std::mutex FCSCallBack;  // one completion at a time; guards everything below
    TBytes FBuffer;          // the request so far
    bool FRequestTaken = false;
    bool FDraining = false;
    bool FFinished = false;
    asio::steady_timer FRequestTimer;
    asio::steady_timer FDrainTimer;
    std::mutex FCSHandle;  // guards FHandle
    std::shared_ptr<const THandle> FHandle;
};
