#include "AppCore/Controller/AppCore.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <typeinfo>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "AppCore/Config.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/LogFolders.h"
#include "AppCore/Logs.h"
#include "AppCore/Meta.h"
#include "AppCore/Notifyer.h"
#include "AppCore/Paths.h"
#include "AppCore/Controller/StartOptions.h"
#include "AppCore/Controller/TitleWatch.h"
#include "AppCore/Types.h"
#include "chain/BlockChainCore.h"
#include "chain/StorageNotice.h"
#include "consensus/ConsensusCore.h"
#include "consensus/EngineAdapters.h"
#include "net/NetCore.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/LineSource.h"
#include "platform/MainQueue.h"
#include "platform/Pause.h"
#include "ui/ConsoleTitle.h"
#include "ui/ConsoleUI.h"
#include "wallet/WalletCore.h"
#include "webserver/FacadeQueries.h"
#include "webserver/HTTPCore.h"
#include "webserver/SourceData.h"

namespace {

// Held by the one application core from its construction to the end of its
// destruction.
std::atomic<bool> CSAppCore{false};

constexpr const char* kCreate = "TAppCore.Create";
constexpr const char* kDestroy = "TAppCore.Destroy";
constexpr const char* kTitle = "TAppCore.SetConsoleTitle";

// A long wait of the node divided by the process-wide time divisor.
std::chrono::milliseconds Scaled(std::chrono::milliseconds AWait) {
    return std::chrono::milliseconds(platform::ScaledMillis(AWait.count()));
}

// The outgoing clients' pauses between attempts and heart-beats are scaled;
// the waits that bound one connect or one send are not.
TNetOptions ScaledNetOptions() {
    TNetOptions o;
    o.Timings.RetrySpacing = Scaled(o.Timings.RetrySpacing);
    o.Timings.FirstPause = Scaled(o.Timings.FirstPause);
    o.Timings.Interval = Scaled(o.Timings.Interval);
    return o;
}

int64_t MonoMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A wait on the monotonic clock that ends early when stopped.
bool MonoSleep(int64_t AMs, std::stop_token AStop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    return !cv.wait_for(lock, AStop, std::chrono::milliseconds(AMs), [] { return false; });
}

std::string LongStamp() { return "[" + platform::FormatDateTime(platform::NowLocal(), "yyyymmdd hh:nn:ss.zzz") + "]"; }

void PlainLine(const std::string& AText) { platform::WriteOut(AText + "\n"); }

// The loggers after AppCoreLog, with the names they are given.
struct TNamedLog {
    TLogs* Log;
    const char* Name;
};
const TNamedLog kLogs[] = {
    {&MyClientsLog, "MyClientsLog.log"},
    {&ConnectedClientsLog, "ConnectedClients.log"},
    {&BlockChainLogs, "BlockChainLogs.log"},
    {&HTTPLog, "HTTPLog.log"},
    {&WebServerLog, "WebServer.log"},
    {&ConsensusLog, "Consensus.log"},
    {&WalletCoreLog, "WalletCore.log"},
    {&CryptoCoreLog, "CryptoCore.log"},
    {&UILog, "UI.log"},
    {&NetCoreLog, "NetCore.log"},
    {&AccountChainLog, "AccountChain.log"},
    {&BlockChainFileHandlerLog, "BlockChainFileHandler.log"},
    {&MainChainLog, "MainChain.log"},
};

}  // namespace

std::string ExceptionClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

std::shared_ptr<TAppCore> TAppCore::Create() {
    std::shared_ptr<TAppCore> core(new TAppCore());
    core->Build();
    return core;
}

TAppCore::TAppCore() = default;

void TAppCore::StopBuild(const std::string& AError) {
    AppCoreLog.DoError(kCreate, AError);
    ShowMessage(AError, tcError);
    isCanDoRun = false;
    SetExitStatus(TExitStatus::OperatorNeeded);
}

void TAppCore::Build() {
    // 1. One application core at a time.
    if (CSAppCore.exchange(true)) {
        PlainLine(LongStamp() + "[TAppCore.Create] <<< not _CSAppCore.TryEnter >>>");
        isCanDoRun = false;
        SetExitStatus(TExitStatus::OperatorNeeded);
        return;
    }
    FOwnsCS = true;
    platform::MainQueue& queue = platform::MainQueue::Instance();
    queue.SetMainThread();
    // 2.
    FStartMono = MonoMillis();
    isCanDoRun = true;
    // 3. The notifier is the process-wide object; it starts empty.
    // 4.
    UI = std::make_unique<TConsoleUI>(Scaled(TConsoleUI::DefaultShutdownDelay));
    // 5. The configuration; an exception counts as a bad one.
    bool configured = false;
    try {
        Config = std::make_unique<TConfig>();
        UILanguage = Config->Language();
        configured = Config->DoConfigurate();
    } catch (...) {
        configured = false;
    }
    if (!configured) {
        Config.reset();
        UI.reset();
        ShowMessage("System: Error, badconfig. Path: " + TConfig::ConfigDirectory(), tcDefault);
        ShowMessage("System: Press any key...", tcDefault);
        std::string line;
        platform::LineSource::Stdin().WaitLine(line);
        isCanDoRun = false;
        SetExitStatus(TExitStatus::OperatorNeeded);
        return;
    }
    // 6.
    const std::shared_ptr<IBasePaths> paths = Paths.load();
    FPathLog = paths ? paths->GetPathLog() : std::string();
    AppCoreLog.Create("AppCore", FPathLog);
    AppCoreLog.DoAlert(kCreate, " <<< START >>> ");
    // 7.
    bool locked = false;
    try {
        fileLocsker = std::make_unique<TFileLocker>(TConfig::ConfigDirectory());
        locked = fileLocsker->TryTakeDescriptor();
    } catch (...) {
        locked = false;
    }
    if (!locked) {
        PlainLine(LongStamp() + "[fileLocsker] Only one running instance of the program is possible. EXIT");
        isCanDoRun = false;
        AppCoreLog.DoAlert(kCreate, " <<< not fileLocsker.TryTakeDescriptor >>>");
        SetExitStatus(TExitStatus::OperatorNeeded);
        return;
    }
    // 8.
    const std::string upstream = Config->ConnectTo().empty() ? std::string() : Config->ConnectTo().front();
    ShowMessage(TNETName(Config->TypeNet()) + " StaticIP: " + Config->StaticIP() +
                    " ServerPort: " + std::to_string(Config->ServerPort()) + " ConnectTo: " + upstream +
                    " ClientPort: " + std::to_string(Config->ClientPort()) +
                    " WebServerPort: " + std::to_string(Config->WebServerPort()),
                tcAlert);
    ShowMessage("Path config: " + TConfig::ConfigDirectory(), tcAlert);
    ShowMessage("Path logs: " + FPathLog, tcAlert);
    if (paths) {
        ShowMessage("Path BC: " + paths->GetPathBlockChain(), tcAlert);
        ShowMessage("Path FI: " + paths->GetPathFastIndex(), tcAlert);
        ShowMessage("Path CC: " + paths->GetPathCryptoContainer(), tcAlert);
    }
    // 9. The previous run's logs go aside; this run writes a fresh folder.
    RotateLogFolder(FPathLog, platform::FormatDateTime(platform::NowLocal(), "yyyymmdd_hhnnss"));
    PruneLogFolders(FPathLog);
    AppCoreLog.Create("AppCore", FPathLog);
    // 10.
    for (const TNamedLog& l : kLogs) l.Log->Create(l.Name, FPathLog);
    if (const std::string warning = Config->ClearPasswordWarning(); !warning.empty()) {
        ShowMessage(warning, tcAlert);
        AppCoreLog.DoAlert(kCreate, warning);
    }
    // 11.
    NodeState = TNodeState::Invalid;
    InitialSpeaker = InitialSpeakerOf(Config->NodeState());  // before the chains open and replay their blocks
    CurrentNet = Config->TypeNet();
    queue.SetExceptionHandler([this](std::exception_ptr e) { AppException(std::move(e)); });
    // 12.
    ShowMessage(GetWelcomeText(UILanguage), tcDefault);
    ShowMessage("\n", tcDefault);
    // 13. A chain that cannot be written for a storage reason is shown on
    // the console, once per episode.
    SetStorageNoticeSink([this](const std::string& ALine) { ShowMessage(ALine, tcError); });
    try {
        BlockChain = std::make_unique<TBlockChainCore>();
    } catch (const std::exception& e) {
        StopBuild(std::string("TBlockChainCore.Create ERROR: ") + e.what());
        return;
    }
    // 15 before 14: the handler is given every view it uses when it is made.
    try {
        WalletCore = std::make_unique<TWalletCore>();
    } catch (const std::exception& e) {
        StopBuild(std::string("TWalletCore.Create ERROR: ") + e.what());
        return;
    }
    // 16. The data source reaches the handler through GlobalHandler.
    try {
        FQueries = std::make_unique<TFacadeQueries>(BlockChain->Inquiries());
        DataSource = std::make_unique<TBlockChainSource>(*FQueries, WalletCore.get());
    } catch (const std::exception& e) {
        AppCoreLog.DoError(kCreate, std::string("TBlockChainSource: ") + e.what());
        DataSource.reset();
    }
    // 14.
    try {
        FKeep = std::make_shared<THandlerKeep>();
        FKeep->Chain = std::make_unique<THandlerChainAdapter>(BlockChain->Inquiries(), *WalletCore);
        FKeep->Wallet = std::make_unique<THandlerWalletAdapter>(*WalletCore);
        THandlerParts parts;
        parts.Chain = FKeep->Chain.get();
        parts.Net = &FKeep->Net;
        parts.Engine = &FKeep->Engine;
        parts.Wallet = FKeep->Wallet.get();
        parts.UI = UI.get();
        parts.Config = Config.get();
        parts.Input = &platform::LineSource::Stdin();
        parts.Queue = &queue;
        parts.DataSource = DataSource.get();
        parts.Facade = &BlockChain->Inquiries();
        parts.WalletCore = WalletCore.get();
        parts.StartWebServer = [this](uint16_t APort) {
            if (!WebServer) return false;
            WebServer->Start(APort);
            return WebServer->IsActive();
        };
        parts.StartRefresh = [this] {
            if (DataSource) DataSource->StartThread();
        };
        THandlerTimings handlerTimings;
        handlerTimings.NewBlocksDelay = Scaled(handlerTimings.NewBlocksDelay);
        handlerTimings.NewBlocksSpacing = Scaled(handlerTimings.NewBlocksSpacing);
        FKeep->Handler = THandlerCore::Create(std::move(parts), std::move(handlerTimings));
        HandlerCore = std::shared_ptr<IBaseHandler>(FKeep, FKeep->Handler.get());
    } catch (const std::exception& e) {
        StopBuild(std::string("THandlerCore.Create ERROR: ") + e.what());
        return;
    }
    try {
        // 17.
        Net = std::make_unique<TNetCore>(HandlerCore, Config->ConnectTo(), Config->ApprovedConnections(),
                                         ScaledNetOptions());
        Net->FEventConnect = [this](const std::shared_ptr<TClient>& c) {
            FConnectHook.IfThere([&c](TAppCore& ACore) { ACore.DoConnect(c); });
        };
        FConnectHook.Set(this);
        Net->FEventDisconnect = [this](const std::shared_ptr<TClient>& c) { DoDisconnectNode(c); };
        FKeep->Net.Slot.Set(Net.get());
        // 18.
        WebServer = std::make_unique<TWebServer>(HandlerCore);
        // 19.
        TEngineParts engine;
        engine.Net = std::make_shared<TNetCoreAdapter>(*Net);
        engine.Chain = std::make_shared<TBlockChainInquiriesAdapter>(BlockChain->Inquiries());
        engine.Wallet = std::make_shared<TWalletCoreAdapter>(*WalletCore);
        engine.Console = std::make_shared<TEngineConsoleAdapter>();
        engine.Handler = HandlerCore;
        ConsensusCore = std::make_unique<TConsensusCore2>(std::move(engine), *Config);
        FKeep->Engine.Slot.Set(ConsensusCore.get());
    } catch (const std::exception& e) {
        StopBuild(std::string("TAppCore.Create ERROR: ") + e.what());
        return;
    }
    // 20.
    CurrentNet = Config->TypeNet();
    NodeState = TNodeState::Invalid;
    // 21.
    GlobalHandler = HandlerCore;
    UI->SetShowMessage([this](const std::string& t, uint8_t b) { ShowMessage(t, b); });
    UI->SetHandler(HandlerCore);
    // 22.
    AppCoreLog.DoAlert(kCreate, " <<< STOP >>> ");
}

void TAppCore::ShowMessage(const std::string& AMessage, uint8_t b) { FPrinter(AMessage, b); }

void TAppCore::AppException(std::exception_ptr AError) {
    try {
        if (AError) std::rethrow_exception(AError);
    } catch (const std::exception& e) {
        ShowMessage("[TAppCore.AppException] " + std::string(e.what()) + " " + ExceptionClassName(e), tcDefault);
    } catch (...) {
        ShowMessage("[TAppCore.AppException]  ", tcDefault);
    }
    // The node waits for the operator; the end of input or a shutdown signal
    // ends the wait.
    std::string line;
    platform::LineSource::Stdin().WaitLine(line);
}

void TAppCore::DoConnect(const std::shared_ptr<TClient>& AClient) {
    if (!AClient) return;
    ShowMessage("TAppCore.DoConnect:  IDNode: " + std::to_string(AClient->GetID()), tcSuccesful);
    bool toEngine = false;
    if (FKeep)
        FKeep->Engine.Slot.IfThere([&](TConsensusCore2& AEngine) {
            toEngine = AEngine.Active();
            if (toEngine) AEngine.EventConnect(AClient);
        });
    if (!toEngine && HandlerCore) HandlerCore->DoSendStartPacket();
}

void TAppCore::DoDisconnectNode(const std::shared_ptr<TClient>& AClient) {
    if (!AClient) return;
    ShowMessage("Disconnect  IDNode: " + std::to_string(AClient->GetID()), tcError);
    if (FKeep)
        FKeep->Engine.Slot.IfThere([&](TConsensusCore2& AEngine) { AEngine.EventDisconnect(AClient, true); });
}

void TAppCore::DoRun() {
    if (!isCanDoRun || !UI) return;
    StartTitleThread();
    UI->DoRun();
}

void TAppCore::Terminate() {
    if (BlockChain) BlockChain->Inquiries().SetTerminated();
    isTerminate = true;
}

std::shared_ptr<IBaseHandler> TAppCore::GetHandler() { return HandlerCore; }

void TAppCore::StartTitleThread() {
    TTitlePorts p;
    p.EngineActive = [this] { return ConsensusCore && ConsensusCore->Active(); };
    p.IDIteration = [this] { return ConsensusCore ? ConsensusCore->IDIteration() : 0; };
    p.DefaultOrator = [this] { return ConsensusCore && ConsensusCore->DefaultOrator(); };
    p.Terminating = [this] { return isTerminate.load(); };
    p.Facts = [this] {
        TTitleFacts f;
        f.NetName = TNETName(Config->TypeNet());
        f.WalletID = WalletID.load();
        f.UpTimeMs = MonoMillis() - FStartMono;
        f.API = Config->Server();
        if (BlockChain) {
            try {
                f.CountBlocks = BlockChain->Inquiries().MainChainCnt();
            } catch (...) {
            }
        }
        return f;
    };
    p.SetTitle = [](std::string_view t, uint8_t m) { AppConsoleTitle().SetTitle(t, m); };
    p.Show = [this](const std::string& t, uint8_t b) { ShowMessage(t, b); };
    p.Log = [](const std::string& t) { AppCoreLog.DoAlert(kTitle, t); };
    p.OnStall = [this] {
        SetExitStatus(TExitStatus::RestartRecovers);
        if (UI) UI->ShutDown("<<< TIMEOUT >>>");
        // A shutdown that does not end within 20 s ends the process.
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(platform::ScaledMillis(20000)));
            _exit(static_cast<int>(TExitStatus::RestartRecovers));
        }).detach();
    };
    p.MonoNow = MonoMillis;
    p.Sleep = MonoSleep;
    FTitleThread = std::jthread([ports = std::move(p)](std::stop_token stop) mutable {
        TTitleWatch(std::move(ports), [] { return RestartOnTimeout.load(); }).Run(stop);
    });
}

void TAppCore::RunPumping(const std::function<void()>& AWork) {
    platform::MainQueue& queue = platform::MainQueue::Instance();
    std::atomic<bool> done{false};
    std::jthread worker([&] {
        try {
            AWork();
        } catch (...) {
        }
        done = true;
        queue.Wake();
    });
    while (!done) queue.RunPending(std::chrono::milliseconds(50));
    worker.join();
    queue.RunPending();
}

void TAppCore::PausePumping(int64_t AMs) {
    platform::MainQueue& queue = platform::MainQueue::Instance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(platform::ScaledMillis(AMs));
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now())
        queue.RunPending(std::min<std::chrono::milliseconds>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - now) + std::chrono::milliseconds(1),
            std::chrono::milliseconds(50)));
}

TAppCore::~TAppCore() {
    if (!FOwnsCS) return;
    // 1.
    AppCoreLog.DoAlert(kDestroy, " <<< START >>> ");
    Terminate();
    FTitleThread.request_stop();
    if (FTitleThread.joinable()) FTitleThread.join();
    PlainLine("TAppCore.Destroy [1]");
    // 2. The lock is released last, once nothing of this node writes its files.
    PlainLine("TAppCore.Destroy [2]");
    // 3. Nothing may be inside the engine when it is freed: the pauses of its
    // link events end, the connect event is unhooked and the engine taken out
    // of its slot, each waiting for the calls in progress. These waits run
    // off the main thread, which keeps running the queue that a call in
    // progress may wait for.
    const bool hadEngine = ConsensusCore != nullptr;
    RunPumping([this] {
        if (ConsensusCore) ConsensusCore->EndLinkEvents();
        FConnectHook.Set(nullptr);
        if (!ConsensusCore) return;
        ConsensusCore->SetActive(false);
        if (FKeep) FKeep->Engine.Slot.Set(nullptr);
        ConsensusCore.reset();
    });
    if (hadEngine) {
        PausePumping(1000);
        PlainLine("TAppCore.Destroy [3] ConsensusCore.Free");
    }
    PlainLine("TAppCore.Destroy [4]");
    // 4. The web server, then the data source's refresh thread.
    if (WebServer) {
        RunPumping([this] { WebServer.reset(); });
        PlainLine("TAppCore.Destroy [5] WebServer.Free");
    }
    if (DataSource) RunPumping([this] { DataSource->Stop(); });
    // 5.
    if (Net) {
        if (FKeep) FKeep->Net.Slot.Set(nullptr);
        RunPumping([this] { Net->Stop(); });
        PausePumping(1000);
        RunPumping([this] { Net.reset(); });
        PausePumping(1000);
        PlainLine("TAppCore.Destroy [6] Net.Free");
    }
    DataSource.reset();
    FQueries.reset();
    // 6. Its destruction flushes the chains.
    if (BlockChain) {
        RunPumping([this] { BlockChain.reset(); });
        PlainLine("TAppCore.Destroy [7] BlockChain.Free");
    }
    SetStorageNoticeSink({});
    // 7.
    if (WalletCore) {
        WalletCore.reset();
        PlainLine("TAppCore.Destroy [8] WalletCore.Free");
    }
    // 8.
    if (Config) {
        Config.reset();
        PlainLine("TAppCore.Destroy [9] Config.Free");
    }
    // 9.
    Notifyer.Clear();
    PlainLine("TAppCore.Destroy [10] Notifyer.Free");
    // 10. The handler object ends with its last reference (GlobalHandler).
    platform::MainQueue::Instance().RunPending();
    UI.reset();
    HandlerCore.reset();
    FKeep.reset();
    // 11.
    AppCoreLog.DoAlert(kDestroy, " <<< STOP >>> ");
    PlainLine("TAppCore.Destroy [_]");
    // 12.
    platform::MainQueue::Instance().SetExceptionHandler({});
    if (fileLocsker) {
        fileLocsker->FreeDescriptor();
        fileLocsker.reset();
    }
    AppCoreLog.Close();
    CSAppCore = false;
}
