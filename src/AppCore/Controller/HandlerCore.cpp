// The command handler object: lifetime, console lines, shutdown, the
// node-state and block checks, the start packet, the console dispatcher, the
// delayed block request and the identity check.
#include "AppCore/Controller/HandlerCore.h"

#include <cstdio>
#include <exception>
#include <iostream>

#include "AppCore/Config.h"
#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Messages.h"
#include "AppCore/PacketCodes.h"
#include "AppCore/Paths.h"
#include "net/IClient.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/LineSource.h"
#include "platform/MainQueue.h"
#include "ui/BaseUI.h"
#include "webserver/HTTPEntry.h"

namespace {

std::string LogFolder() {
    const auto paths = Paths.load();
    return paths ? paths->GetPathLog() : std::string();
}

std::string TimeText() { return platform::FormatDateTime(platform::NowLocal(), "[hh:nn:ss.zzz] "); }

uint64_t LE64(TByteView b) {
    uint64_t v = 0;
    ByteReader r(b);
    r.Get(v);
    return v;
}

}  // namespace

std::shared_ptr<THandlerCore> THandlerCore::Create(THandlerParts AParts, THandlerTimings ATimings) {
    return std::shared_ptr<THandlerCore>(new THandlerCore(std::move(AParts), std::move(ATimings)));
}

THandlerCore::THandlerCore(THandlerParts AParts, THandlerTimings ATimings)
    : FParts(std::move(AParts)),
      FTimings(std::move(ATimings)),
      FLog(ClassName, LogFolder()),
      FCommands(std::make_unique<THandlerCommands>(*this)) {}

THandlerCore::~THandlerCore() {
    std::cout << "THandlerCore.Destroy START" << std::endl;
    FStopping = true;
    FNewBlocksThread.request_stop();
    FNewBlocksCV.notify_all();
    if (FNewBlocksThread.joinable()) FNewBlocksThread.join();
    {
        std::lock_guard lock(FCSToken);
        for (const TSubscribeToken& token : SubscribeTokens) Notifyer.UnSubscribe(token);
    }
    std::cout << "THandlerCore.Destroy STOP" << std::endl;
}

// ---- Console lines and shutdown ---------------------------------------------

void THandlerCore::UIMsg(std::string_view AMsg, uint8_t b) { ShowLine(std::string(AMsg), b); }

void THandlerCore::UISecretMsg(std::string&& AMsg, uint8_t b) {
    std::string text = std::move(AMsg);
    ShowLine(text, b);
    platform::WipeText(text);
}

void THandlerCore::ShowLine(const std::string& text, uint8_t b) {
    try {
        if (FParts.UI && FParts.UI->ShowMessage()) {
            FParts.UI->ShowMessage()(text, b);
            return;
        }
        std::cout << TimeText() << text << std::endl;
    } catch (...) {
        const std::string line = "[THandlerCore.UIMsg]" + TimeText() + text;
        if (FParts.Queue) FParts.Queue->Post([line] { std::cout << line << std::endl; });
    }
}

void THandlerCore::ShutDown(std::string_view Msg) {
    FLog.DoAlert(Proc("ShutDown"), " <<< ShutDown >>> " + std::string(Msg));
    if (FParts.UI) FParts.UI->ShutDown(Msg);
}

bool THandlerCore::GetisTerminated() { return FStopping || (FParts.UI && FParts.UI->GetTerminated()); }

// ---- Checks ---------------------------------------------------------------------

bool THandlerCore::isValid(const IClient* From) {
    if (NodeState.load() != TNodeState::Invalid) return true;
    if (From && !From->GetMain()) {
        FLog.DoAlert(Proc("isValid"), "NodeState = Invalid: packet of another connection dropped");
        return false;
    }
    static constexpr std::string_view kInvalid = "NodeState = Invalid";
    // Only the first report waits for the operator; the shutdown is under way after it.
    if (FInvalidReported.exchange(true)) return false;
    UIMsg("System Info: Sorry but your state node invalid. Please restart or update node", tcDefault);
    UIMsg("System Info: Please touch any key", tcDefault);
    FLog.DoAlert(Proc("isValid"), "!!! NodeState = Invalid !!!");
    if (FParts.Input) {
        std::string line;
        FParts.Input->WaitLine(line);
    }
    SetExitStatus(TExitStatus::OperatorNeeded);
    ShutDown(kInvalid);
    return false;
}

bool THandlerCore::CheckBC() {
    std::lock_guard lock(FCSCheckBC);
    const uint64_t upper = FParts.Chain->MainChainCount();
    const bool ok = FParts.Chain->CheckBlocks(FLastSuccessfulCheckIDBlock.load(), upper);
    if (ok) FLastSuccessfulCheckIDBlock = upper;
    return ok;
}

bool THandlerCore::CheckLocalHost() {
    const TStrings& hosts = FParts.Config->ConnectTo();
    const std::string first = hosts.empty() ? std::string() : hosts.front().substr(0, hosts.front().find(':'));
    return (first == "127.0.0.1") == (FParts.Config->StaticIP() == "127.0.0.1");
}

void THandlerCore::SetNodeStateFromConfig() { NodeState = FParts.Config->NodeState(); }

uint64_t THandlerCore::CheckIDInSystem(TByteView ABody) {
    if (ABody.size() < 8) return 0;
    const uint64_t id = LE64(ABody.first(8));
    const TPublicKey key = FParts.Chain->TryGetPublicKey(id);
    if (key.IsEmpty()) return 0;
    const TBytes signedBytes = RSADecrypt(key.View(), ABody.subspan(8));
    if (signedBytes.size() < 8) return 0;
    // Only the claimed ID itself is proof: any account's key recovers some bytes.
    return LE64(TByteView(signedBytes).first(8)) == id ? id : 0;
}

// ---- Packets upstream -------------------------------------------------------

bool THandlerCore::DoSendStartPacket() {
    FCountRequestPending = false;
    return FParts.Net->SendPacket(TPacket::CreatePacket(CMD_REQUEST_AUTH, TBytes{}).ToBytes()) != -1;
}

int64_t THandlerCore::MonoNow() const {
    if (FTimings.MonoNow) return FTimings.MonoNow();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool THandlerCore::GetNewBlocks() {
    if (NodeState.load() != TNodeState::FullNode) return false;
    std::lock_guard lock(FCSNewBlocks);
    const int64_t now = MonoNow();
    if (FStopping || FNewBlocksRunning) return true;
    if (FNewBlocksStarted && now <= FTimeGetNewBlock + FTimings.NewBlocksSpacing.count()) return true;
    if (FNewBlocksThread.joinable()) FNewBlocksThread.join();  // has ended: FNewBlocksRunning is false
    FTimeGetNewBlock = now;
    FNewBlocksStarted = true;
    FNewBlocksRunning = true;
    FNewBlocksThread = std::jthread([this](std::stop_token AStop) { NewBlocksRequest(AStop); });
    return true;
}

void THandlerCore::NewBlocksRequest(std::stop_token AStop) {
    try {
        int64_t due;
        {
            std::unique_lock lock(FCSNewBlocks);
            due = FTimeGetNewBlock + FTimings.NewBlocksDelay.count();
            // Short slices follow a clock a test moves; a stop ends the wait at once.
            while (!AStop.stop_requested() && MonoNow() < due) {
                const auto slice = std::min<int64_t>(due - MonoNow(), 50);
                FNewBlocksCV.wait_for(lock, AStop, std::chrono::milliseconds(std::max<int64_t>(slice, 1)),
                                      [] { return false; });
            }
        }
        if (!AStop.stop_requested()) {
            const uint64_t count = FParts.Chain->MainChainCount();
            if (FParts.Net->SendPacket(TPacket::CreatePacket(CMD_REQUEST_GET_BLOCK_FROM, count).ToBytes()) < 0)
                FLog.DoAlert(Proc("GetNewBlocks"), "Response not send.");
        }
    } catch (const std::exception& e) {
        FLog.DoError(Proc("GetNewBlocks"), std::string("ERROR: ") + e.what());
    }
    FNewBlocksRunning = false;
}

// ---- Console dispatcher -------------------------------------------------------

void THandlerCore::HandleCommand(uint8_t Command, const TStrings& Args) {
    try {
        switch (Command) {
            case 250:
                break;
            case 251:
                ShutDown("THandlerCore.DoEndUpdate");
                break;
            case 252:
                UIMsg("Warning: Bad args", tcDefault);
                break;
            case 255:
                StartCheck();
                break;
            default:
                if (!DoConsoleCommand(Command, Args)) {
                    UIMsg("System: Unexpected command", tcDefault);
                    FLog.DoAlert(Proc("HandleCommand"), "System: Unexpected command");
                }
        }
    } catch (const std::exception& e) {
        const std::string text = std::string(ClassName) + "HandleCommand " + " Command: " + std::to_string(Command) +
                                 " ERROR: " + e.what();
        UIMsg(text, tcError);
        FLog.DoError(Proc("HandleCommand"), text);
    }
}

void THandlerCore::StartCheck() {
    if (!FParts.Net->Start(0, FParts.Config->ServerPort(), FParts.Config->ClientPort())) {
        SetExitStatus(TExitStatus::OperatorNeeded);
        ShutDown(TranslateText(147, UILanguage));
    }
    if (FParts.Config->Server() && FParts.StartWebServer) FParts.StartWebServer(FParts.Config->WebServerPort());
    UIMsg("System Check: Start Check", tcDefault);
}

void THandlerCore::StartRefreshOnce() {
    if (!FParts.Config->Server() || !FParts.StartRefresh) return;
    if (!FRefreshStarted.exchange(true)) FParts.StartRefresh();
}

// ---- Accepted registrations ---------------------------------------------------

void THandlerCore::NoteRegistration(const THash& AAddress, std::string AWords) {
    TRegistration reg{AAddress, platform::TWipedText(std::move(AWords))};
    std::lock_guard lock(FCSToken);
    FRegistrations.push_back(std::move(reg));
}

void THandlerCore::OnAcceptCC(const TRegistration& AReg) {
    UIMsg("System: Ok. Your Wallet " + AReg.Address.ToString() + " accepted.", tcDefault);
    // Only a wallet the console made carries its words.
    const std::string& words = AReg.Words.Text;
    if (words.empty()) return;
    static constexpr std::string_view kWords = "System: Your 47 words. Please Save him.";
    std::string line;
    line.reserve(kWords.size() + words.size());
    line.append(kWords).append(words);
    UISecretMsg(std::move(line), tcDefault);
}

// ---- HTTP entry -----------------------------------------------------------------

void THandlerCore::HandleReceiveHTTPData(const std::shared_ptr<IClient>& From, TBytes ABytes) {
    if (!From) return;
    const uint64_t count = ++FCountReceiveHTTPData;
    if (!FParts.DataSource) {
        From->Disconnect(false);
        return;
    }
    AnswerHTTPRequest(From, ABytes, *FParts.DataSource, count, FLog);
}

// ---- Log helpers ----------------------------------------------------------------

std::string THandlerCore::CountTag() const { return "[CntRcv: " + std::to_string(FCountReceiveTCPData.load()) + "] "; }

std::string THandlerCore::ConnTag(const IClient* From) {
    if (!From) return "[Client: nil] ";
    try {
        return "[Clnt(" + std::to_string(From->GetConnectID()) + "): " + From->GetIP() + ":" +
               std::to_string(From->GetPort()) + "] ";
    } catch (...) {
        return "[Client: GetIP ERROR] ";
    }
}

std::string THandlerCore::Proc(std::string_view AName) const { return std::string(ClassName) + "." + std::string(AName); }

void THandlerCore::ConnLog(IClient& From, std::string_view AMsg, std::string_view AProc) {
    // A connection whose log writes nothing gets no line composed.
    if (!From.Logging()) return;
    const std::string tags = CountTag() + ConnTag(&From);
    try {
        From.DoLog(Proc(AProc), tags + std::string(AMsg));
    } catch (const std::exception& e) {
        FLog.DoError(Proc(AProc), tags + "From.DoLog ERROR: " + e.what());
        FLog.DoAlert(Proc(AProc), tags + std::string(AMsg));
    }
}

void THandlerCore::Reply(IClient& From, uint8_t AType, TBytes ABody) {
    From.SendMessage(TPacket::CreatePacket(AType, std::move(ABody)).ToBytes());
}

void THandlerCore::SendUp(uint8_t AType, TBytes ABody) {
    FParts.Net->SendPacket(TPacket::CreatePacket(AType, std::move(ABody)).ToBytes());
}

bool THandlerCore::ReadUInt64(IClient& From, TByteView ABody, uint8_t AType, uint64_t& AValue) {
    if (ABody.size() < 8) {
        ConnLog(From, CmdTypeName(AType) + ": body of " + std::to_string(ABody.size()) + " bytes, 8 needed: dropped");
        return false;
    }
    AValue = LE64(ABody.first(8));
    return true;
}
