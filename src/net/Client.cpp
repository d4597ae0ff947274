/*
 * Keeps one outgoing TCP link to a node: it dials, sends length-prefixed messages, cuts received
 * bytes into frames for the handler and reports connection and loss. TryConnect installs a new
 * TLink and arms a read; CallBack feeds what arrives to that link's cutter, hands the frames to
 * Handle and arms the next read. Disconnect closes the link but lets the client dial again, while
 * End is final. FCSFields guards the link and the addresses, FCSOwner the handler and callbacks,
 * which are copied out and called after it is released.
 */
#include "net/Client.h"

#include <cerrno>
#include <exception>

#include "AppCore/Logs.h"
#include "net/NetLog.h"
#include "net/Packet.h"

namespace {

constexpr size_t kChunk = 65536;
// One read buffer per thread, shared by the clients that run on it. Its bytes hold until the next
// Receive on the same thread, so CallBack uses them up before it arms another read.
thread_local uint8_t tChunk[kChunk];

// The steady clock does not jump when the system time is set, so differences are reliable. It says
// nothing about the date. A stored time of 0 stands for "not set".
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class F>
std::shared_ptr<const F> Shared(F f) {
    // An empty function becomes a null pointer, so the callers need to test just the pointer.
    // Sharing it lets a running call finish on its own copy after ClearOwner has dropped the
    // member.
    return f ? std::make_shared<const F>(std::move(f)) : nullptr;
}

}  // namespace

std::shared_ptr<TClient> TClient::Create(std::shared_ptr<IBaseHandler> AHandler, uint64_t AID, bool ANeedReconnect,
                                         bool AMain, int32_t AConnectID, std::shared_ptr<TWorkerPool> APool,
                                         TClientTimings ATimings) {
    std::shared_ptr<TClient> c(new TClient(std::move(AHandler), AID, AMain, AConnectID, std::move(APool), ATimings));
    c->Log(".Init", "IDNode: " + c->Id() + " IP: " + c->TargetIP());
    // Made once the shared_ptr exists, because it is given the client. It does not run yet:
    // TryConnect starts it at the first attempt.
    if (ANeedReconnect) c->FAutoReconnect = std::make_unique<TReconnectThread>(c, ATimings);
    return c;
}

TClient::TClient(std::shared_ptr<IBaseHandler> AHandler, uint64_t AID, bool AMain, int32_t AConnectID,
                 std::shared_ptr<TWorkerPool> APool, TClientTimings ATimings)
    : FConnectID(AConnectID), FMain(AMain), FIDNode(AID), FTimings(ATimings), FPool(std::move(APool)),
      FHandler(std::move(AHandler)) {}

// Raises no events, since shared_from_this no longer works here; holders hear of the loss from
// Disconnect or End. FLink is read without its lock because no other owner is left.
TClient::~TClient() {
    if (FAutoReconnect) FAutoReconnect->Join();
    if (auto link = FLink) link->Socket->Close();
}

void TClient::Log(std::string_view AOperation, const std::string& AMsg) const {
    if (!LogActive(MyClientsLog)) return;
    MyClientsLog.DoAlert(std::string("TClient").append(AOperation), AMsg);
}

void TClient::DoLog(std::string_view AProc, std::string_view AMsg) { MyClientsLog.DoAlert(AProc, AMsg); }
bool TClient::Logging() const { return MyClientsLog.Active(); }

void TClient::SetIgnore(bool Value) {
    FIgnored = Value;
    Log(".SetIgnore ", ">>> IDNode: " + Id() + " IP: " + TargetIP());
}

// The caller gets its own reference, so the link stays valid even if TryConnect replaces it a
// moment later.
std::shared_ptr<TClient::TLink> TClient::Link() const {
    std::lock_guard lock(FCSFields);
    return FLink;
}

bool TClient::Connected() const {
    const auto link = Link();
    return link && !link->Socket->Closed();
}

// The remote address of the last link that was made, kept after it closes. TargetIP is the address
// to dial, which may differ.
std::string TClient::GetIP() const {
    std::lock_guard lock(FCSFields);
    return FIP;
}

uint16_t TClient::GetPort() const {
    const auto link = Link();
    return link && !link->Socket->Closed() ? link->Socket->RemotePort() : 0;
}

std::string TClient::TargetIP() const {
    std::lock_guard lock(FCSFields);
    return FIPv4;
}

uint16_t TClient::TargetPort() const {
    std::lock_guard lock(FCSFields);
    return FPort;
}

// Changes just the stored target. An open link stays as it is, and TryConnect overwrites both
// values with its own arguments.
void TClient::SetTarget(const std::string& AIP, uint16_t APort) {
    std::lock_guard lock(FCSFields);
    FIPv4 = AIP;
    FPort = APort;
}

// Days, then hours, minutes and seconds: 93784 seconds give " 1 02:03:04", as 93784 / 3600 = 26
// and 26 % 24 = 2. Without a running link the text is "--".
std::string TClient::GetUpTime() const {
    const int64_t start = FStartTime;
    if (start == 0) return "--";
    const int64_t s = (NowMs() - start) / 1000;
    char buf[48];
    std::snprintf(buf, sizeof buf, " %lld %02lld:%02lld:%02lld", static_cast<long long>(s / 86400),
                  static_cast<long long>(s / 3600 % 24), static_cast<long long>(s / 60 % 60),
                  static_cast<long long>(s % 60));
    return buf;
}

void TClient::SetEvents(TEventConnect AConnect, TEventDisconnect ADisconnect) {
    std::lock_guard lock(FCSOwner);
    FEventConnect = Shared(std::move(AConnect));
    FEventDisconnect = Shared(std::move(ADisconnect));
}

void TClient::SetMainProcs(TProc AOnConnect, TProc AOnDisconnect) {
    std::lock_guard lock(FCSOwner);
    onConnect = Shared(std::move(AOnConnect));
    onDisconnect = Shared(std::move(AOnDisconnect));
}

void TClient::SetOnEnded(TOnEnded AOnEnded) {
    std::lock_guard lock(FCSOwner);
    FOnEnded = Shared(std::move(AOnEnded));
}

// No callback starts from these members afterwards, but one that was already copied out can still
// be running when this returns.
void TClient::ClearOwner() {
    std::lock_guard lock(FCSOwner);
    FEventConnect.reset();
    FEventDisconnect.reset();
    onConnect.reset();
    onDisconnect.reset();
    FOnEnded.reset();
}

void TClient::DoOnConnect() {
    // The copy lets the callback run without FCSOwner, so it may itself call SetEvents or
    // ClearOwner. An exception from it is logged and goes no further.
    std::shared_ptr<const TEventConnect> event;
    {
        std::lock_guard lock(FCSOwner);
        event = FEventConnect;
    }
    if (!event) return;
    try {
        (*event)(shared_from_this());
    } catch (const std::exception& e) {
        Log(".DoOnConnect", std::string("ERROR: ") + e.what());
    }
}

void TClient::DoOnDisconnect() {
    std::shared_ptr<const TEventDisconnect> event;
    {
        std::lock_guard lock(FCSOwner);
        event = FEventDisconnect;
    }
    if (!event) return;
    try {
        (*event)(shared_from_this());
    } catch (const std::exception& e) {
        Log(".DoOnDisconnect", std::string("ERROR: ") + e.what());
    }
}

void TClient::CallMainProc(bool AConnect) {
    std::shared_ptr<const TProc> proc;
    {
        std::lock_guard lock(FCSOwner);
        proc = AConnect ? onConnect : onDisconnect;
    }
    if (!proc) return;
    try {
        (*proc)();
    } catch (const std::exception& e) {
        if (AConnect) {
            Log(".TryConnect", " IDNode: " + Id() + " CntRecon: " + std::to_string(FCntRecon) + " IP: " + TargetIP() +
                                   " Port: " + std::to_string(TargetPort()) + " onConnect ERROR: " + e.what());
            // A failed onConnect restarts the retry spacing; the link itself stays open.
            FCheckTime = NowMs();
        } else {
            Log(".Disconnect", "ID: " + Id() + e.what());
        }
    }
}

// Returns true if a link was already open or has just been made. False also covers a call that
// came too early to dial. FCSConnect is held throughout, callbacks included, so two threads cannot
// dial at once.
bool TClient::TryConnect(const std::string& AIP, uint16_t APort, bool) {
    std::lock_guard connect(FCSConnect);
    bool attempted = false;
    bool result = false;
    try {
        // Probes the old link first: if the heartbeat fails, SendMessage closes it and the test
        // below goes on to dial.
        CheckConnect();
        if (Connected()) {
            FCntRecon = 1;
            FCheckTime = NowMs();
            return true;
        }
        const int64_t last = FCheckTime;
        const TIPv4 ip = TextToIPv4(AIP);
        // A time of 0 permits the first attempt at once. Later ones must wait: with a spacing of
        // 5000 ms, a call 3000 ms after the last stamp does nothing and returns false.
        if (!AIP.empty() && APort != 0 && (last == 0 || NowMs() - last > FTimings.RetrySpacing.count())) {
            if (ip == TIPv4{}) {
                Log(".TryConnect", " IDNode: " + Id() + " IP: " + AIP + " Port: " + std::to_string(APort) +
                                       " ERROR: not an IPv4 address");
                return false;
            }
            attempted = true;
            try {
                // Stamped before dialling, so after a timeout the spacing counts from the start of
                // the attempt; a connect error stamps it again below.
                FCheckTime = NowMs();
                std::shared_ptr<TLink> old;
                {
                    std::lock_guard lock(FCSFields);
                    FIPv4 = AIP;
                    FPort = APort;
                    ConIP = AIP;
                    // Taken out under the lock and closed outside it. A read still pending on the
                    // old link then finds that it is not the current one and ends without touching
                    // the new link.
                    old = std::move(FLink);
                }
                if (old) old->Socket->Close();
                TSocket::TConnectResult res = TSocket::Connect(FPool, ip, APort, FTimings.ConnectWait);
                if (res.TimedOut) {
                    ++FCntRecon;
                } else if (!res.Socket) {
                    FCheckTime = NowMs();
                    Log(".TryConnect", " IDNode: " + Id() + " CntRecon: " + std::to_string(FCntRecon) + " IP: " + AIP +
                                           " Port: " + std::to_string(APort) + " ERROR: " + ErrnoText(res.Error));
                } else {
                    auto link = std::make_shared<TLink>();
                    link->Socket = std::move(res.Socket);
                    // Reset before the link is published, so that a loss of the new link counts as
                    // unreported and failures of the old one are forgotten.
                    FBadSendCount = 0;
                    FStartTime = NowMs();
                    FLossReported = false;
                    {
                        std::lock_guard lock(FCSFields);
                        FLink = link;
                        FIP = link->Socket->RemoteIP();
                    }
                    Log(".TryConnect", "IDNode: " + Id() + " IP: " + AIP);
                    // Runs before the first read is armed, so no frame of this link reaches the
                    // handler until onConnect has returned. DoOnConnect comes after arming, when
                    // frames may already be arriving.
                    CallMainProc(true);
                    StartReceive(link);
                    result = true;
                    DoOnConnect();
                    FCntRecon = 1;
                }
            } catch (const std::exception& e) {
                result = false;
                FCheckTime = NowMs();
                Log(".TryConnect", " IDNode: " + Id() + " CntRecon: " + std::to_string(FCntRecon) + " IP: " + AIP +
                                       " Port: " + std::to_string(APort) + " ERROR: " + e.what());
            }
        }
    } catch (const std::exception& e) {
        result = false;
        FCheckTime = NowMs();
        Log(".TryConnect", " IDNode: " + Id() + " CntRecon: " + std::to_string(FCntRecon) + " IP: " + AIP +
                               " Port: " + std::to_string(APort) + " Global ERROR: " + e.what());
    }
    // The reconnect thread runs from the first attempt on, whatever its result.
    if (attempted && FAutoReconnect && !FDestroyAfterDisc) FAutoReconnect->Start();
    return result;
}

// A link can look open although the peer is gone. Sending a heartbeat brings that out, because a
// failed send closes the link.
void TClient::CheckConnect() {
    if (!Connected()) return;
    try {
        SendMessage(TPacket::HeartBeat().ToBytes());
    } catch (const std::exception& e) {
        Log(".CheckConnect", e.what());
    }
}

// Sends a four-byte length and then the data. Returns the count reported by the socket, -1 when
// the lock, the link or the send fails, and -100 on an exception. One deadline covers waiting and
// sending: with a SendWait of 10 s, 4 s spent on the lock leave 6 s for the socket.
int32_t TClient::SendMessage(TByteView AData) {
    const auto deadline = TSocket::TClock::now() + FTimings.SendWait;
    // Held for the whole frame; two senders mixing their bytes would make the stream unreadable
    // for the peer.
    TSendLockHold send(FCSSend, deadline);
    if (!send.Held()) {
        // The link is left open here: another thread is still sending on it, and nothing of this
        // message has gone out.
        const int32_t bad = ++FBadSendCount;
        Log(".SendMessage", "IDNode: " + Id() + " <<< not FCSSend.TryEnter >>> BadSendCount: " + std::to_string(bad));
        return -1;
    }
    ++FCount;
    const auto link = Link();
    if (!link || link->Socket->Closed()) return -1;
    int32_t r = -1;
    try {
        ByteWriter head(4);
        // The length counts the data without itself, so 10 bytes of data are announced as 10.
        head.Put(static_cast<int32_t>(AData.size()));
        const TSocket::TSendResult sent = link->Socket->Send(head.Bytes(), AData, deadline);
        if (sent.Complete) {
            FBadSendCount = 0;
            return static_cast<int32_t>(sent.Sent);
        }
        std::string text;
        int code = 0;
        if (sent.TimedOut) {
            ++FBadSendCount;
            text = "Socket send timeout";
            code = ETIMEDOUT;
        } else {
            text = ErrnoText(sent.Error);
            code = sent.Error;
        }
        Log(".SendMessage 00", "ESocketError CodeError: " + std::to_string(code) + " IDNode: " + Id() +
                                   " SndMsg ERROR: " + text);
        // A failed or timed-out send leaves the link unusable: Disconnect
        // closes it and raises the disconnect events.
        send.Release();
        Disconnect(false);
    } catch (const std::exception& e) {
        r = -100;
        Log(".SendMessage", "ESocketError CodeError: 0 IDNode: " + Id() + " SndMsg ERROR: " + e.what());
        // Released before Disconnect, so a disconnect callback or a waiting thread can take the
        // send lock.
        send.Release();
        Disconnect(false);
    }
    // A timeout has already added 1 and so adds 3 in all, other failures 2. A complete send or a
    // new link sets the count back to 0.
    FBadSendCount += 2;
    return r;
}

// The farewell send of an empty array would put nothing on the wire, so it is
// not made. The events are raised only by the call that closes the link.
void TClient::Disconnect(bool) {
    Log(".Disconnect", "  <<< START >>> ID: " + Id() + " UpTime: " + GetUpTime());
    const auto link = Link();
    if (link && link->Socket->Close()) {
        // Set ahead of the events, so that End and ReportLossOnce do not report the same loss
        // again.
        FLossReported = true;
        DoOnDisconnect();
        CallMainProc(false);
    }
    Log(".Disconnect", "  <<< STOP >>>  ID:" + Id());
    // Cleared last, because the opening log line still needs the uptime. The closed link stays in
    // FLink until TryConnect replaces it.
    FStartTime = 0;
}

void TClient::ReportLossOnce() {
    // The exchange lets one caller through per link, even when two threads notice the loss
    // together.
    if (FLossReported.exchange(true)) return;
    CallMainProc(false);
    DoOnDisconnect();
}

void TClient::StartReceive(const std::shared_ptr<TLink>& ALink) {
    // An ended client or a closed link is not armed again. Each call arms a single wait, so
    // CallBack has to call this after every read for reception to continue.
    if (FDestroyAfterDisc || ALink->Socket->Closed()) return;
    try {
        std::weak_ptr<TClient> weak = weak_from_this();
        // The wait holds the link only: a client that nobody else holds goes.
        ALink->Socket->WaitReadable([weak, ALink](const asio::error_code& ec) {
            if (auto self = weak.lock()) self->CallBack(ALink, ec);
        });
    } catch (const std::exception& e) {
        Log(".StartReceive", "IDNode: " + Id() + " ERROR: " + e.what());
    }
}

bool TClient::Handle(TBytes AFrame) {
    // Frames go to the handler one at a time. The handler is copied under FCSOwner, so End can
    // drop the member while a frame is still being handled.
    std::lock_guard lock(FCSHandle);
    std::shared_ptr<IBaseHandler> handler;
    {
        std::lock_guard owner(FCSOwner);
        handler = FHandler;
    }
    if (!handler) return false;
    try {
        handler->HandleReceiveTCPData(shared_from_this(), std::move(AFrame));
        return true;
    } catch (const std::exception& e) {
        Log(".Handle", std::string("ERROR: ") + e.what());
        return false;
    }
}

// Runs once per completed wait. A wait error, a failed read and a peer close all end up with n at
// 0 and share the closing path at the bottom.
void TClient::CallBack(const std::shared_ptr<TLink>& ALink, const asio::error_code& ec) {
    std::unique_lock lock(FCSCallBack);
    ++FCount;
    // A completion of a replaced link, or of an ended client (which has raised
    // its events already), ends quietly.
    if (FEnded || Link() != ALink) return;
    ptrdiff_t n = 0;
    if (!ec) {
        n = ALink->Socket->Receive(tChunk, kChunk);
        // The socket had nothing to read after all. This is no loss, so the client just waits
        // again.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            lock.unlock();
            StartReceive(ALink);
            return;
        }
        if (n < 0) {
            Log(".CallBack", " IDNode:" + Id() + " Socket.EndReceiveBytes ERROR[1]: " + ErrnoText(errno));
            n = 0;
        }
    }
    // An announced frame at the limit ends the link as a peer close does.
    if (n > 0 && ALink->Cutter.PendingSize() < kFrameLimit) {
        // Log tests the switch too, but by then its text has been built; this flag saves that work
        // for each frame when logging is off.
        const bool log = LogActive(MyClientsLog);
        bool ended = false;
        if (log) Log(".CallBack", " IDNode:" + Id() + " RECEIVE: ARRAY BYTE = " +
                                      std::to_string(ALink->Cutter.BufferedBytes() + static_cast<size_t>(n)));
        try {
            // One read may complete several frames or none. An unfinished frame stays in the
            // link's own cutter for the next read, so a new link starts without leftovers.
            ALink->Cutter.Feed(TByteView(tChunk, static_cast<size_t>(n)), [&](TBytes frame) {
                // Taken now because the frame is moved away before the last log line needs its
                // size.
                const size_t size = frame.size();
                if (log) Log(".CallBack", " IDNode:" + Id() + " RECEIVE: START HANDLE DATASIZE: " + std::to_string(size));
                const bool handled = Handle(std::move(frame));
                if (log) Log(".CallBack", " IDNode:" + Id() + " RECEIVE: END HANDLE DATASIZE = " + std::to_string(size));
                // A frame that could not be handled is dropped and the link goes on. Returning
                // false to stop the feed is kept for a handler that has terminated.
                if (!handled) {
                    std::shared_ptr<IBaseHandler> handler;
                    {
                        std::lock_guard owner(FCSOwner);
                        handler = FHandler;
                    }
                    if (handler && handler->GetisTerminated()) {
                        ended = true;
                        return false;
                    }
                }
                return true;
            });
        } catch (const std::exception& e) {
            // Out of memory while gathering a frame: the stream cannot go on.
            Log(".CallBack", "ESocketError IDNode:" + Id() + " CodeError: 0 ERROR[3]: " + e.what());
            ALink->Cutter.Reset();
            Disconnect(false);
            return;
        }
        if (ended) {
            // Unlocked first, so the callbacks raised by End run without FCSCallBack held.
            lock.unlock();
            End();
            return;
        }
        // Received data also counts as a sign of life and restarts the retry spacing.
        FCheckTime = NowMs();
        StartReceive(ALink);
        return;
    }
    Log(".CallBack", "RECEIVE: ARRAY BYTE = 0  IDNode:" + Id());
    ALink->Cutter.Reset();
    // A client already being ended makes sure its loss is reported. A main client is merely
    // disconnected and can be dialled again; another one ends for good.
    if (FDestroyAfterDisc) {
        Disconnect(false);
        ReportLossOnce();
    } else if (GetMain()) {
        Disconnect(false);
    } else {
        lock.unlock();
        End();
    }
}

void TClient::End() {
    // Later calls return at once, so the steps below run a single time.
    if (FEnded.exchange(true)) return;
    {
        std::lock_guard lock(FCSOwner);
        FHandler.reset();
    }
    Log(".Destroy", "  <<< START >>>  ");
    // Set before Disconnect, so that a callback cannot arm a new read or start the reconnect
    // thread again.
    FDestroyAfterDisc = true;
    Disconnect(false);
    // A client that never connected, or whose link was closed without the
    // events, still tells its holders once that it is gone.
    if (!FLossReported.exchange(true)) DoOnDisconnect();
    // Asks the thread to stop without waiting; waiting is left to StopReconnect and the
    // destructor.
    if (FAutoReconnect) FAutoReconnect->RequestStop();
    // Catches a link that a TryConnect under way installed after the Disconnect above.
    if (auto link = Link()) link->Socket->Close();
    std::shared_ptr<const TOnEnded> ended;
    {
        std::lock_guard lock(FCSOwner);
        ended = FOnEnded;
    }
    // The last notice to the owner, given after the events and the closing of the link. Whatever
    // it throws is swallowed, so End still finishes.
    if (ended) {
        try {
            (*ended)(*this);
        } catch (...) {
        }
    }
    Log(".Destroy", "  <<< STOP >>>  ");
}

// Waits for the reconnect thread, where End does not. Does nothing for a client created without
// one.
void TClient::StopReconnect() {
    if (FAutoReconnect) FAutoReconnect->Join();
}
