#include "net/NetCore.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

#include "AppCore/Finalization.h"
#include "AppCore/Notifyer.h"
#include "AppCore/Paths.h"
#include "net/Address.h"
#include "platform/OpenFiles.h"

namespace {

// Which thread owns network cores: only one thread at a time may (it may own
// several).
struct TNetCoreOwner {
    std::mutex mu;
    std::thread::id owner;
    // Cores now alive on the owner thread; the owner field has a meaning only while this is above
    // 0.
    int count = 0;
};
TNetCoreOwner _CSNetCore;

// Registers one more core for the calling thread, or throws while another thread has one. Two
// cores on one thread give a count of 2, and a different thread gets in only after both have left.
void EnterOwner() {
    std::lock_guard lock(_CSNetCore.mu);
    if (_CSNetCore.count > 0 && _CSNetCore.owner != std::this_thread::get_id())
        throw std::runtime_error("TNetCore.Create not _CSNetCore.TryEnter");
    _CSNetCore.owner = std::this_thread::get_id();
    ++_CSNetCore.count;
}

// Pairs with one successful EnterOwner; at 0 the thread id is cleared and the next thread may take
// over.
void LeaveOwner() {
    std::lock_guard lock(_CSNetCore.mu);
    if (--_CSNetCore.count == 0) _CSNetCore.owner = std::thread::id();
}

// Flushes each line so that it is visible even if the next shutdown step hangs.
void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

TNetCore::TNetCore(std::shared_ptr<IBaseHandler> AHandler, TStrings ANodesHosts, TStrings ApprovedConnectedIPs,
                   TNetOptions AOptions)
    : FOptions(std::move(AOptions)),
      FHandler(std::move(AHandler)),
      FNodesHosts(std::move(ANodesHosts)),
      ApprovedConnections(std::move(ApprovedConnectedIPs)),
      FMaxConnections(FOptions.MaxConnections),
      FFrameBudget(std::make_shared<TFrameBudget>(FOptions.FrameBudget)) {
    RegisterFinalization<"Net.Core">();
    EnterOwner();
    try {
        const auto paths = Paths.load();
        const std::string logPath = paths ? paths->GetPathLog() : std::string();
        BadClientsLog.Create("BadClients.log", logPath);
        NetLog.Create("net_core.log", logPath);
        FPool = TWorkerPool::Create(FOptions.StartWorkers, FOptions.MaxWorkers);
        FServer = std::make_unique<TServer>(FPool);
        FServer->FCheckHandle = [this](const std::string& ip) { return CheckRemoteAddress(ip) && Admit(ip); };
        FServer->FAcceptHandle = [this](const std::shared_ptr<TConnectedClient>& c) { AcceptHandle(c); };
        FServer->FNewConnectHandle = [this](const std::string& ip) { NewConHandle(ip); };
    } catch (...) {
        if (FPool) FPool->Stop();
        LeaveOwner();
        throw;
    }
}

TNetCore::~TNetCore() {
    Say("TNetCore.Destroy [1]");
    // The server stops first so that no new accept fills the tables once they are emptied below.
    Stop();
    Say("TNetCore.Destroy [2] Stop");
    std::vector<std::shared_ptr<TClient>> clients;
    {
        std::lock_guard lock(FCSClients);
        // Emptying the table before End means that a DropClient arriving meanwhile finds nothing
        // to erase, and that FCSClients, which is not recursive, is not held while clients are
        // ended.
        clients.swap(Clients);
    }
    std::vector<std::shared_ptr<TConnectedClient>> connected;
    {
        std::lock_guard lock(FCSCon);
        connected.swap(ConnectedClients);
    }
    for (const auto& c : clients) {
        c->End();
        c->StopReconnect();
        c->ClearOwner();
    }
    for (const auto& c : connected) {
        if (!c) continue;
        c->End();
        c->ClearOwner();
    }
    // The server's accept and retry completions run on this pool and reach the server through a
    // bare pointer, so the pool ends before the server is freed.
    FPool->Stop();
    FServer.reset();
    Say("TNetCore.Destroy [3] Server.Free");
    clients.clear();
    connected.clear();
    NetLog.Close();
    LeaveOwner();
}

void TNetCore::Stop() { FServer->Stop(); }

// Creates a client wired to this core but puts it in no table; the caller must list it, or it goes
// with the last reference. The callbacks hold a bare pointer to the core.
std::shared_ptr<TClient> TNetCore::NewClient(uint64_t AID, bool AMain, int32_t AConnectID) {
    auto c = TClient::Create(FHandler, AID, true, AMain, AConnectID, FPool, FOptions.Timings);
    c->SetEvents([this](const std::shared_ptr<TClient>& x) { DoOnConnect(x); },
                 [this](const std::shared_ptr<TClient>& x) { DoOnDisconnect(x); });
    c->SetOnEnded([this](TClient& x) { DropClient(x); });
    return c;
}

bool TNetCore::Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) {
    FitToOpenFiles();
    try {
        FServer->Start(FOptions.ListenIP, AServerPort);
        NetLog.DoRequest("TNetCore.Start", "Server start");
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.Start", std::string("ERROR: ") + e.what());
    }
    Notifyer.DoEvent(TEvents::nOnMainDisconnect);
    SetMainClient(nullptr);
    for (size_t i = 0; i < FNodesHosts.size(); ++i) {
        try {
            auto c = NewClient(static_cast<uint64_t>(AID), true, static_cast<int32_t>(i + 1));
            c->SetMain(true);
            SetMainClient(c);
            const THostPort hp = ParseHostPort(FNodesHosts[i]);
            const std::string ip = IPv4ToText(hp.IPv4);
            const uint16_t port = hp.Port != 0 ? hp.Port : AClientPort;
            c->SetTarget(ip, port);
            {
                std::lock_guard lock(FCSClients);
                Clients.push_back(c);
            }
            const std::string where = ip + ":" + std::to_string(port);
            if (c->TryConnect(ip, port, true)) {
                if (!GetMainClient()) {
                    SetMainClient(c);
                    ChangeConnected(true);
                }
                NetLog.DoAlert("TNetCore.Start", " TryConnect(" + where + ") connected");
            } else {
                SetMainClient(nullptr);
                NetLog.DoAlert("TNetCore.Start", " TryConnect(" + where + ") not connected");
            }
        } catch (const std::exception& e) {
            NetLog.DoError("TNetCore.Start", std::string("ERROR: ") + e.what());
        }
    }
    if (!GetMainClient()) {
        std::shared_ptr<TClient> first;
        {
            std::lock_guard lock(FCSClients);
            if (!Clients.empty()) first = Clients.front();
        }
        if (first) SetMainClient(first);
    }
    return GetMainClient() != nullptr;
}

std::shared_ptr<TClient> TNetCore::GetMainClient() const {
    std::lock_guard lock(FCSMain);
    return FMainClient.lock();
}

// Swaps the main role under one lock, so two callers cannot both leave their client marked as
// main. Passing nullptr just takes the role from the current one.
void TNetCore::SetMainClient(const std::shared_ptr<TClient>& Value) {
    std::lock_guard lock(FCSMain);
    try {
        const auto old = FMainClient.lock();
        // Setting the same client again skips the demotion; the old client loses its connect and
        // disconnect procs so that it no longer reports the node's state.
        if (old && old != Value) {
            old->SetMain(false);
            old->SetMainProcs(nullptr, nullptr);
        }
        FMainClient = Value;
        if (Value) {
            Value->SetMain(true);
            Value->SetMainProcs([] { ChangeConnected(true); }, [] { ChangeConnected(false); });
        }
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.SetMainClient", std::string("ERROR: ") + e.what());
    }
}

int32_t TNetCore::SendPacket(TByteView Buf) {
    try {
        // The shared pointer keeps the client alive through the send, even if DropClient removes
        // it meanwhile.
        const auto main = GetMainClient();
        return main ? main->SendMessage(Buf) : -1;
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.SendPacket", std::string("ERROR: ") + e.what());
        return -1;
    }
}

template <class Pred>
void TNetCore::SendToConnected(TByteView Buf, const char* AProc, Pred&& APred) {
    // A copy of the table: a peer that stops reading slows only the sends to
    // itself, and accepts go on meanwhile.
    const auto table = ConnectedCopy();
    for (const auto& c : table) {
        try {
            // The send result is not looked at, and an exception is caught per peer, so one bad
            // connection does not keep the rest from getting the packet.
            if (APred(*c)) c->SendMessage(Buf);
        } catch (const std::exception& e) {
            NetLog.DoError(AProc, "IP: " + c->GetIP() + " Error: " + e.what());
        }
    }
}

void TNetCore::SendAll(TByteView Buf) {
    SendToConnected(Buf, "TNetCore.SendAll", [](const TConnectedClient& c) { return !c.GetIP().empty(); });
}

void TNetCore::SendToAllClient(TByteView Buf) {
    SendToConnected(Buf, "TNetCore.SendToAllClient",
                    [](const TConnectedClient& c) { return !c.GetIP().empty() && c.GetID() == 0; });
}

std::vector<std::shared_ptr<TClient>> TNetCore::ClientsCopy() const {
    std::lock_guard lock(FCSClients);
    return Clients;
}

// Returns only occupied slots, so a position in the result is not the connection's FId.
std::vector<std::shared_ptr<TConnectedClient>> TNetCore::ConnectedCopy() const {
    std::vector<std::shared_ptr<TConnectedClient>> out;
    std::lock_guard lock(FCSCon);
    for (const auto& c : ConnectedClients)
        if (c) out.push_back(c);
    return out;
}

// Looks for a usable client first and dials a new one only if none fits. With AID 7, a client with
// id 7 matches at any address, a client with id 0 matches only at the same address and port, and a
// client with id 3 is passed over. The first match in table order wins.
std::shared_ptr<TClient> TNetCore::ConnectToValidator(uint64_t AID, const std::string& ARemoteAddress,
                                                      uint16_t ARemotePort) {
    const std::string proc = "TNetCore.ConnectToValidator";
    const std::string id = std::to_string(AID);
    if (Banned(ARemoteAddress)) {
        NetLog.DoAlert(proc, "ID: " + id + " <<< RemoteAddress not Checks >>>");
        return nullptr;
    }
    // Held through the connect attempts as well, so two calls for the same validator cannot both
    // miss the table and create a client each.
    std::lock_guard val(FCSVal);
    const auto list = ClientsCopy();
    const std::string count = std::to_string(list.size());
    NetLog.DoAlert(proc, "ID: " + id + " Length(Clients): " + count);
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& c = list[i];
        try {
            const uint64_t cid = c->GetID();
            const bool sameTarget = c->TargetIP() == ARemoteAddress && c->TargetPort() == ARemotePort;
            const bool byId = cid == AID;
            const bool byAddress = !byId && cid == 0 && sameTarget;
            if (!byId && !byAddress) continue;
            if (byId && !sameTarget) {
                // The validator has moved: the old link must go before the new target is set, or
                // the Connected test below would accept the link to the old address.
                c->Disconnect(false);
                c->SetTarget(ARemoteAddress, ARemotePort);
            }
            if (byAddress) c->SetID(AID);
            const std::string where = "ID: " + id + " i: " + std::to_string(i);
            if (!c->Connected()) {
                if (c->TryConnect(ARemoteAddress, ARemotePort, false))
                    NetLog.DoAlert(proc, "Client.TryConnect " + where);
                else
                    NetLog.DoError(proc, where + " n: " + count);
            }
            // Returned even when the attempt failed, so a caller that needs a live link must ask
            // Connected.
            return c;
        } catch (const std::exception& e) {
            NetLog.DoError(proc, "ID: " + id + " i: " + std::to_string(i) + " n: " + count + " ERROR: " + e.what());
        }
    }
    try {
        auto c = NewClient(AID, false, 0);
        // Dialled without FCSClients, which is taken only to add the client; a new client enters
        // the table only once it is connected.
        if (c->TryConnect(ARemoteAddress, ARemotePort, true)) {
            std::lock_guard lock(FCSClients);
            Clients.push_back(c);
            NetLog.DoAlert(proc, "ID: " + id + " Client.TryConnect, Number: " + std::to_string(Clients.size()));
            return c;
        }
        // Given up: the core keeps no reference, so it goes with this scope.
        c->SetDestroyAfterDisc(true);
        c->ClearOwner();
    } catch (const std::exception& e) {
        NetLog.DoError(proc, "ID: " + id + " ERROR: " + e.what());
    }
    return nullptr;
}

bool TNetCore::Banned(const std::string& AAddress) {
    std::lock_guard lock(FCSBan);
    return std::find(FBanList.begin(), FBanList.end(), AAddress) != FBanList.end();
}

// An empty approved list admits every address, but a ban counts even for an approved one. Both
// compare the exact text.
bool TNetCore::CheckRemoteAddress(const std::string& AAddress) {
    if (!ApprovedConnections.empty() &&
        std::find(ApprovedConnections.begin(), ApprovedConnections.end(), AAddress) == ApprovedConnections.end())
        return false;
    return !Banned(AAddress);
}

void TNetCore::FitToOpenFiles() {
    const long files = platform::RaiseOpenFileLimit();
    std::lock_guard lock(FCSCon);
    FMaxConnections = FOptions.MaxConnections;
    if (files < 0 || files >= FOptions.MaxConnections + kDescriptorReserve) return;
    FMaxConnections = static_cast<int32_t>(std::max(0L, files - kDescriptorReserve));
    NetLog.DoAlert("TNetCore.Start", "Open-file limit " + std::to_string(files) + " keeps " +
                                         std::to_string(kDescriptorReserve) + " descriptors in reserve: at most " +
                                         std::to_string(FMaxConnections) + " accepted peer connections instead of " +
                                         std::to_string(FOptions.MaxConnections));
}

int32_t TNetCore::MaxConnections() const {
    std::lock_guard lock(FCSCon);
    return FMaxConnections;
}

bool TNetCore::Admit(const std::string& AAddress) {
    std::string reason;
    {
        std::lock_guard lock(FCSCon);
        if (FConnectedCount >= FMaxConnections) {
            reason = std::to_string(FConnectedCount) + " accepted connections in all (limit " +
                     std::to_string(FMaxConnections) + ")";
        } else {
            const auto it = FPerAddress.find(AAddress);
            const int32_t from = it == FPerAddress.end() ? 0 : it->second;
            if (from < FOptions.MaxConnectionsPerAddress) return true;
            reason = std::to_string(from) + " accepted connections from " + AAddress + " (limit " +
                     std::to_string(FOptions.MaxConnectionsPerAddress) + " per address)";
        }
    }
    uint64_t skipped = 0;
    if (FCapRefusals.Refused(skipped)) {
        std::string line = "Peer connection from " + AAddress + " refused: " + reason +
                           "; further refusals are logged when a peer has been accepted again or after " +
                           std::to_string(TRefusalBurst::kQuiet.count()) + " s";
        if (skipped > 0) line += " (" + std::to_string(skipped) + " refused since the last line)";
        NetLog.DoAlert("TNetCore.CheckRemoteAddress", line);
    }
    return false;
}

void TNetCore::AcceptHandle(const std::shared_ptr<TConnectedClient>& AClient) {
    try {
        // Before its first receive, and outside FCSCon: a receive holds the
        // connection's lock while its handler may take FCSCon.
        AClient->SetFrameBudget(FFrameBudget);
        std::lock_guard lock(FCSCon);
        size_t slot = 0;
        while (slot < ConnectedClients.size() && ConnectedClients[slot]) ++slot;
        if (slot == ConnectedClients.size()) ConnectedClients.emplace_back();
        AClient->SetHandle([this](const std::shared_ptr<TConnectedClient>& c, TBytes frame) { Handle(c, std::move(frame)); });
        AClient->FId = static_cast<int32_t>(slot);
        AClient->SetSendTimeout(FOptions.Timings.SendWait);
        AClient->SetEventDisconnect([this](TConnectedClient& c) { DoOnDisconnect2(c); });
        ConnectedClients[slot] = AClient;
        ++FConnectedCount;
        ++FPerAddress[AClient->GetIP()];
        FCapRefusals.Admitted();
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.Create", std::string("Server.AcceptHandle ") + std::to_string(AClient->FId) +
                                              " Error: " + e.what());
    }
}

// Stops handler exceptions here, so they are logged instead of reaching the connection's receive
// path.
void TNetCore::Handle(const std::shared_ptr<TConnectedClient>& AClient, TBytes AFrame) {
    try {
        FHandler->HandleReceiveTCPData(AClient, std::move(AFrame));
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.Handle", std::string(" ERROR: ") + e.what());
    }
}

void TNetCore::NewConHandle(const std::string& AAddress) {
    try {
        FHandler->HandleConnectClient(AAddress);
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.NewConHandle", std::string(" ERROR: ") + e.what());
    }
}

void TNetCore::DoOnConnect(const std::shared_ptr<TClient>& AClient) {
    if (FEventConnect) FEventConnect(AClient);
}

void TNetCore::DoOnDisconnect(const std::shared_ptr<TClient>& AClient) {
    if (FEventDisconnect) FEventDisconnect(AClient);
}

void TNetCore::DoOnDisconnect2(TConnectedClient& AClient) {
    std::shared_ptr<TConnectedClient> dropped;  // freed, if last, outside the lock
    {
        std::lock_guard lock(FCSCon);
        const int32_t slot = AClient.FId;
        if (slot >= 0 && static_cast<size_t>(slot) < ConnectedClients.size() && ConnectedClients[slot].get() == &AClient) {
            dropped = std::move(ConnectedClients[slot]);
            --FConnectedCount;
            const auto it = FPerAddress.find(AClient.GetIP());
            if (it != FPerAddress.end() && --it->second == 0) FPerAddress.erase(it);
        }
    }
    try {
        if (FEventDisconnect2) FEventDisconnect2(AClient);
    } catch (const std::exception& e) {
        NetLog.DoError("TNetCore.DoOnDisconnect2", std::string(" ERROR: ") + e.what());
    }
}

void TNetCore::DropClient(TClient& AClient) {
    // Declared before the lock so that it is destroyed after it: a client's destructor never runs
    // under FCSClients.
    std::shared_ptr<TClient> dropped;  // freed, if last, outside the lock
    std::lock_guard lock(FCSClients);
    auto it = std::find_if(Clients.begin(), Clients.end(), [&](const auto& c) { return c.get() == &AClient; });
    if (it == Clients.end()) return;
    dropped = std::move(*it);
    Clients.erase(it);
}
