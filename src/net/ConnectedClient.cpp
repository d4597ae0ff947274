#include "net/ConnectedClient.h"

#include <cerrno>
#include <exception>

#include "net/NetLog.h"

namespace {
// The buffer one read fills; per worker thread, so an idle connection holds none.
constexpr size_t kChunk = 65536;
// Its contents matter only within one CallBack: the cutter copies whatever it keeps, so the next
// connection served by this thread may overwrite it.
thread_local uint8_t tChunk[kChunk];
}  // namespace

// The address is read through FSocket, not ASocket, which has been moved from by then; this relies
// on FSocket being declared before FIP and FPort. Keeping copies lets GetIP and GetPort answer
// after the socket is closed.
TConnectedClient::TConnectedClient(int32_t AConnectID, std::shared_ptr<TSocket> ASocket)
    : FConnectID(AConnectID), FSocket(std::move(ASocket)), FIP(FSocket->RemoteIP()), FPort(FSocket->RemotePort()) {
    if (LogActive(ConnectedClientsLog))
        ConnectedClientsLog.DoAlert(ClassName() + "Create", "Client: " + FIP + ":" + std::to_string(FPort));
}

TConnectedClient::~TConnectedClient() { FSocket->Close(); }

void TConnectedClient::DoLog(std::string_view AProc, std::string_view AMsg) { ConnectedClientsLog.DoAlert(AProc, AMsg); }
bool TConnectedClient::Logging() const { return ConnectedClientsLog.Active(); }

void TConnectedClient::SetHandle(THandle AHandle) {
    std::lock_guard lock(FCSOwner);
    // An empty function is stored as null, so callers test only the pointer. Sharing a const
    // object lets HandleFrame copy the pointer under the lock and call outside it, even if the
    // handler is replaced meanwhile.
    FHandle = AHandle ? std::make_shared<const THandle>(std::move(AHandle)) : nullptr;
}

void TConnectedClient::SetEventDisconnect(TEventDisconnect2 AEvent) {
    std::lock_guard lock(FCSOwner);
    FEventDisconnect = AEvent ? std::make_shared<const TEventDisconnect2>(std::move(AEvent)) : nullptr;
}

void TConnectedClient::SetFrameBudget(std::shared_ptr<TFrameBudget> ABudget) {
    std::lock_guard lock(FCSCallBack);
    FCutter.SetBudget(std::move(ABudget));
}

void TConnectedClient::ClearOwner() {
    std::lock_guard lock(FCSOwner);
    FHandle.reset();
    FEventDisconnect.reset();
}

void TConnectedClient::DoOnDisconnect() {
    // One connection, one event: a send that closed the link reports it, and
    // the end that follows does not report it again.
    if (FLossReported.exchange(true)) return;
    std::shared_ptr<const TEventDisconnect2> event;
    {
        std::lock_guard lock(FCSOwner);
        event = FEventDisconnect;
    }
    if (!event) return;
    try {
        (*event)(*this);
    } catch (...) {
    }
}

void TConnectedClient::StartReceive() {
    if (!Connected()) {
        End();
        return;
    }
    try {
        // The pending wait holds the connection: it is what keeps an accepted
        // peer alive between frames.
        if (!FSocket->WaitReadable([self = shared_from_this()](const asio::error_code& ec) { self->CallBack(ec); })) End();
    } catch (const std::exception& e) {
        ConnectedClientsLog.DoError(ClassName() + ".StartReceive",
                                    " IDNode:" + std::to_string(FIDNode) + " ERROR: " + e.what());
    }
}

void TConnectedClient::CallBack(const asio::error_code& ec) {
    const auto start = TSocket::TClock::now();
    std::unique_lock lock(FCSCallBack);
    ++FCount;
    ptrdiff_t n = 0;
    if (!ec) {
        n = FSocket->Receive(tChunk, kChunk);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Woken without data: wait again.
            lock.unlock();
            StartReceive();
            return;
        }
        if (n < 0) {
            ConnectedClientsLog.DoAlert(ClassName() + ".CallBack", ErrnoText(errno));
            n = 0;
        }
    }
    if (n == 0 || FCutter.PendingSize() >= kFrameLimit) {
        ConnectedClientsLog.DoAlert(ClassName() + ".CallBack", "Length(Bytes) = 0 IDNode:" + std::to_string(FIDNode));
        FCutter.Reset();
        lock.unlock();
        End();
        return;
    }
    try {
        if (!FCutter.Feed(TByteView(tChunk, static_cast<size_t>(n)),
                          [&](TBytes frame) { return HandleFrame(frame, start); })) {
            LogOverBudget();
            Disconnect(false);
        }
    } catch (const std::exception& e) {
        // Out of memory while gathering a frame: the stream cannot go on.
        ConnectedClientsLog.DoAlert(ClassName() + ".CallBack", std::string("Error Move/Copy: ") + e.what());
        Disconnect(false);
    }
    if (!Connected()) {
        FCutter.Reset();
        lock.unlock();
        End();
        return;
    }
    StartReceive();
}

void TConnectedClient::LogOverBudget() {
    const auto& budget = FCutter.Budget();
    uint64_t skipped = 0;
    if (!budget || !budget->Refusals.Refused(skipped)) return;
    std::string line = "Frame budget: partly received frames of all peers would pass " +
                       std::to_string(budget->Limit()) + " bytes; connection closed IDNode:" + std::to_string(FIDNode) +
                       " IP: " + FIP + ":" + std::to_string(FPort);
    if (skipped > 0) line += " (" + std::to_string(skipped) + " more closed since the last line)";
    ConnectedClientsLog.DoAlert(ClassName() + ".CallBack", line);
}

bool TConnectedClient::HandleFrame(TBytes& frame, TSocket::TClock::time_point start) {
    // Tested for each frame, so SetIgnore(true) called by a handler already stops the next frame
    // of the same chunk.
    if (FBadClient || FIgnored) return false;
    const bool log = LogActive(ConnectedClientsLog);
    // Read now because the handler call moves the frame away, and the closing log line still needs
    // its size.
    const size_t size = frame.size();
    const std::string proc = log ? ClassName() + ".CallBack" : std::string();
    if (log)
        ConnectedClientsLog.DoAlert(proc, "Cnt: " + std::to_string(FCount) + " IDNode:" + std::to_string(FIDNode) +
                                              " RECEIVE: START HANDLE DATASIZE: " + std::to_string(size));
    std::shared_ptr<const THandle> handle;
    {
        std::lock_guard owner(FCSOwner);
        handle = FHandle;
    }
    {
        std::lock_guard h(FCSHandle);
        try {
            if (handle) (*handle)(shared_from_this(), std::move(frame));
        } catch (const std::exception& e) {
            ConnectedClientsLog.DoAlert(ClassName() + ".CallBack", std::string("Error Handle: ") + e.what());
            Disconnect(false);
        } catch (...) {
            ConnectedClientsLog.DoAlert(ClassName() + ".CallBack", "Error Handle: unknown failure");
            Disconnect(false);
        }
    }
    if (log)
        ConnectedClientsLog.DoAlert(proc, "Cnt: " + std::to_string(FCount) + " IDNode:" + std::to_string(FIDNode) +
                                              " RECEIVE: END HANDLE DATASIZE = " + std::to_string(size) +
                                              "  | tm: " + IntervalText(TSocket::TClock::now() - start));
    return true;
}

int32_t TConnectedClient::SendMessage(TByteView AData) {
    ++FCount;
    if (!Connected()) return -1;
    try {
        ByteWriter head(4);
        // The prefix counts the body alone: a 300-byte message is announced as 300, not 304, as
        // TFrameCutter expects on the receiving side.
        head.Put(static_cast<int32_t>(AData.size()));
        return SocketSend(head.Bytes(), AData);
    } catch (const std::exception& e) {
        ConnectedClientsLog.DoError(ClassName() + ".SendMessage", " IDNode:" + std::to_string(FIDNode) + " ERROR: " + e.what());
        return -1;
    }
}

int32_t TConnectedClient::SocketSend(TByteView AHead, TByteView ABody) {
    // One deadline covers both the lock wait and the send: with 5000 ms allowed, 2000 ms spent
    // waiting for the lock leaves 3000 ms for the send.
    const auto deadline = TSocket::TClock::now() + std::chrono::milliseconds(FSendTimeout.load());
    std::string failure;
    int code = 0;
    TSocket::TSendResult r;
    TSendLockHold lock(FCSSend, deadline);
    if (!lock.Held()) {
        r.TimedOut = true;
    } else {
        r = FSocket->Send(AHead, ABody, deadline);
        // Released before the result is examined, as Disconnect below may call the owner's event,
        // which must not run under the send lock.
        lock.Release();
    }
    if (r.Complete) {
        FBadSendCount = 0;
        return static_cast<int32_t>(r.Sent);
    }
    if (r.TimedOut) {
        // A frame cut short can never be framed again: such a link is closed
        // at once, like one that timed out too often.
        if (++FBadSendCount >= kBadSendLimit || r.Sent > 0) {
            // Closing first makes the Close inside Disconnect find the socket already closed, so
            // the event is raised here at once instead of waiting for the pending receive to end
            // the connection.
            FSocket->Close();
            Disconnect(true);
        }
        failure = ClassName() + ".SocketSend. Socket send timeout.";
        code = ETIMEDOUT;
    } else {
        ++FBadSendCount;
        failure = ErrnoText(r.Error);
        code = r.Error;
    }
    ConnectedClientsLog.DoAlert(ClassName() + ".SocketSend", "ESocketError CodeError: " + std::to_string(code) +
                                                                 " IDNode: " + std::to_string(FIDNode) +
                                                                 " SocketSend ERROR: " + failure);
    return -10;
}

// The farewell send of an empty array would put nothing on the wire, so it is
// not made: the close alone ends the link, and the pending receive then ends
// the connection.
void TConnectedClient::Disconnect(bool) {
    if (!FSocket->Close()) DoOnDisconnect();
}

void TConnectedClient::End() {
    // Only the first caller goes on; a later or concurrent one returns at once, possibly before
    // the event has been raised.
    if (FEnded.exchange(true)) return;
    FSocket->Close();
    {
        std::lock_guard lock(FCSOwner);
        // Dropping the handler also frees what it captured; one that held this client's shared_ptr
        // would otherwise keep the client alive for good.
        FHandle.reset();
    }
    if (LogActive(ConnectedClientsLog))
        ConnectedClientsLog.DoAlert(ClassName() + ".Destroy",
                                    "ID: " + std::to_string(FIDNode) + " IP: " + FIP + ":" + std::to_string(FPort));
    DoOnDisconnect();
}
