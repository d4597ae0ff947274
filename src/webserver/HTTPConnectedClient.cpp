/*
 * Runs one connection as a chain of one-shot waits: StartReceive arms a read, OnReadable collects
 * bytes until the frame scan is satisfied, HandleOnMain passes the request to the handle, and
 * Disconnect starts the drain that OnDrainReadable completes. Each armed wait and the posted job
 * hold a shared pointer to the connection, so it stays alive while one is pending. FCSCallBack
 * orders the socket threads, the timers and the main thread, and the flags under it settle which
 * of them ends the connection.
 */
#include "webserver/HTTPConnectedClient.h"

#include <cerrno>
#include <exception>

#include "platform/MainQueue.h"
#include "webserver/RequestFrame.h"

namespace {
constexpr size_t kChunk = 16384;
}  // namespace

THTTPConnectedClient::THTTPConnectedClient(int32_t AConnectID, std::shared_ptr<TSocket> ASocket, TTimeouts ATimeouts)
    : TConnectedClient(AConnectID, ASocket),
      FTimeouts(ATimeouts),
      FRequestTimer(ASocket->Pool()->Context()),
      FDrainTimer(ASocket->Pool()->Context()) {
    // The answer goes out with the end of sending that always follows it.
    ASocket->HoldPartialSegments();
}

THTTPConnectedClient::~THTTPConnectedClient() = default;

// Keeps the handle behind a shared pointer, so HandleOnMain can copy it under the lock and still
// run it after another thread has replaced it. An empty function is stored as null, the value
// HandleOnMain tests for.
void THTTPConnectedClient::SetHTTPHandle(THandle AHandle) {
    std::lock_guard lock(FCSHandle);
    FHandle = AHandle ? std::make_shared<const THandle>(std::move(AHandle)) : nullptr;
}

// The handle and the event go before Finish, so ending the connection here no longer reports to
// the owner. FCSHandle is released again before FCSCallBack is taken.
void THTTPConnectedClient::Detach() {
    SetHTTPHandle(nullptr);
    ClearOwner();
    std::lock_guard lock(FCSCallBack);
    Finish();
}

void THTTPConnectedClient::ArmTimer(asio::steady_timer& ATimer, std::chrono::milliseconds AAfter) {
    if (!Socket()->Pool()->Running()) return;
    ATimer.expires_after(AAfter);
    // The reference to the timer stays valid because it is a member of the object that self keeps
    // alive.
    ATimer.async_wait([self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this()),
                       &ATimer](const asio::error_code& ec) {
        if (ec) return;  // cancelled
        TWorkerPool::TBusy busy(*self->Socket()->Pool());
        // Cancelling cannot recall a completion that is already queued, so a request timer that
        // expired just before the request was taken still arrives here; FRequestTaken tells it to
        // do nothing.
        std::lock_guard lock(self->FCSCallBack);
        // Still waiting for the request or for the client to close: end it.
        if (&ATimer == &self->FRequestTimer && self->FRequestTaken) return;
        self->Finish();
    });
}

// Needs FCSCallBack held by the caller. FFinished lets the ending run once, however many timers,
// reads and callers arrive at it.
void THTTPConnectedClient::Finish() {
    if (FFinished) return;
    FFinished = true;
    FRequestTimer.cancel();
    FDrainTimer.cancel();
    End();
}

void THTTPConnectedClient::StartReceive() {
    std::lock_guard lock(FCSCallBack);
    if (!Connected() || FFinished) {
        Finish();
        return;
    }
    try {
        // Armed only before the first byte, and OnReadable does not arm it again, so the limit
        // covers the whole request: with 30 s, a client sending one byte every 10 s is still ended
        // at 30 s.
        if (FBuffer.empty() && !FRequestTaken) ArmTimer(FRequestTimer, FTimeouts.Request);
        auto self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this());
        if (!Socket()->WaitReadable([self](const asio::error_code& ec) { self->OnReadable(ec); })) Finish();
    } catch (const std::exception& e) {
        HTTPLog.DoError("THTTPConnectedClient.StartReceive", e.what());
    }
}

void THTTPConnectedClient::OnReadable(const asio::error_code& ec) {
    std::unique_lock lock(FCSCallBack);
    if (FFinished) return;
    uint8_t chunk[kChunk];
    // A failed wait is turned into a count of 0 and so takes the same path as a client that
    // closed.
    const ptrdiff_t n = ec ? 0 : Socket()->Receive(chunk, sizeof chunk);
    // Readiness without data is no failure; the wait is simply armed again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        auto self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this());
        if (!Socket()->WaitReadable([self](const asio::error_code& e) { self->OnReadable(e); })) Finish();
        return;
    }
    if (n <= 0) {
        // The client closed (or failed) before its request was whole: no answer.
        if (n < 0) HTTPLog.DoError("THTTPConnectedClient.CallBack", "EndReceiveBytes ERROR: " + ErrnoText(errno));
        Finish();
        return;
    }
    FBuffer.insert(FBuffer.end(), chunk, chunk + n);
    // The scan starts at the first byte each time, since the header block and the body may arrive
    // split at any point.
    const TRequestFrame frame =
        ScanRequest(std::string_view(reinterpret_cast<const char*>(FBuffer.data()), FBuffer.size()));
    if (frame.State == TRequestFrame::TState::NeedMore) {
        auto self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this());
        if (!Socket()->WaitReadable([self](const asio::error_code& e) { self->OnReadable(e); })) Finish();
        return;
    }
    // The request is whole (or can never be): bytes after it are not read.
    if (frame.State == TRequestFrame::TState::Complete) FBuffer.resize(frame.Length);
    // The buffer leaves the object here, so the posted job owns its bytes and needs no lock to
    // read them. With a frame length of 120 and 150 bytes received, 120 are passed on. No further
    // read is armed: the connection now waits for the main thread.
    TBytes request = std::move(FBuffer);
    FBuffer.clear();
    FRequestTaken = true;
    FRequestTimer.cancel();
    lock.unlock();
    const auto posted = std::chrono::steady_clock::now();
    platform::MainQueue::Instance().Post(
        [self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this()), request = std::move(request), posted] {
            self->HandleOnMain(request, posted);
        });
}

void THTTPConnectedClient::HandleOnMain(const TBytes& ARequest, std::chrono::steady_clock::time_point APosted) {
    std::shared_ptr<const THandle> handle;
    {
        // Only the copy is made under the lock. The handle itself runs with neither mutex held,
        // because it may call Disconnect, which takes the non-recursive FCSCallBack.
        std::lock_guard lock(FCSHandle);
        handle = FHandle;
    }
    // Not taken up in time, or the owner is gone: dropped unanswered.
    if (!handle || std::chrono::steady_clock::now() - APosted > FTimeouts.TakeUp) {
        std::lock_guard lock(FCSCallBack);
        Finish();
        return;
    }
    try {
        (*handle)(std::static_pointer_cast<THTTPConnectedClient>(shared_from_this()), ARequest);
    } catch (const std::exception& e) {
        HTTPLog.DoError("THTTPConnectedClient.CallBack", std::string("Handle ERROR: ") + e.what());
        // The request timer is cancelled and no read is pending by now, so without this call
        // nothing would end the connection after a failed handle.
        Disconnect(false);
    }
}

// Reports both a negative result and an exception as -1 and leaves the connection open; ending it
// is left to the caller through Disconnect.
int32_t THTTPConnectedClient::SendMessage(TByteView AData) {
    if (!Connected()) return -1;
    try {
        const int32_t sent = SocketSend(TByteView(), AData);
        if (sent >= 0) return sent;
        HTTPLog.DoError("THTTPConnectedClient.SendMessage", "the answer did not go out");
    } catch (const std::exception& e) {
        HTTPLog.DoError("THTTPConnectedClient.SendMessage", e.what());
    }
    return -1;
}

void THTTPConnectedClient::Disconnect(bool) {
    std::lock_guard lock(FCSCallBack);
    if (FFinished || FDraining) return;
    // Both flags are set before anything is armed: FDraining turns a second call into a no-op, and
    // FRequestTaken keeps a late request timer from cutting the drain short.
    FDraining = true;
    FRequestTaken = true;
    FRequestTimer.cancel();
    if (!Connected()) {
        Finish();
        return;
    }
    Socket()->ShutdownSend();
    // One timer covers the whole drain; OnDrainReadable arms further reads but never the timer, so
    // a client that keeps sending cannot prolong it.
    ArmTimer(FDrainTimer, FTimeouts.Drain);
    auto self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this());
    if (!Socket()->WaitReadable([self](const asio::error_code& ec) { self->OnDrainReadable(ec); })) Finish();
}

void THTTPConnectedClient::OnDrainReadable(const asio::error_code& ec) {
    std::lock_guard lock(FCSCallBack);
    if (FFinished) return;
    uint8_t chunk[kChunk];
    const ptrdiff_t n = ec ? 0 : Socket()->Receive(chunk, sizeof chunk);
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        // Input after the request is read and dropped until the client closes.
        auto self = std::static_pointer_cast<THTTPConnectedClient>(shared_from_this());
        if (!Socket()->WaitReadable([self](const asio::error_code& e) { self->OnDrainReadable(e); })) Finish();
        return;
    }
    Finish();
}
