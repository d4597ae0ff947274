// The application core: the node's root object. Its construction builds every
// part in a fixed order and wires them together, DoRun runs the node on the
// main thread until the console UI ends, and its destruction stops and frees
// everything in the reverse order, joining every thread before what it uses
// goes and releasing the instance lock last.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "AppCore/Controller/AppAdapters.h"
#include "AppCore/AppInterfaces.h"
#include "AppCore/FileLocker.h"
#include "AppCore/Controller/HandlerAdapters.h"
#include "ui/ConsolePrinter.h"

class TBaseUI;
class TBlockChainCore;
class TNetCore;
class TWebServer;
class TWalletCore;
class TConsensusCore2;
class THandlerCore;
class TBlockChainSource;
class TFacadeQueries;
class TClient;

// The class name of the exception, demangled.
std::string ExceptionClassName(const std::exception& e);

class TAppCore : public IAppCore {
public:
    // Builds the node (see the constructor's steps); the result is runnable
    // only when every step succeeded.
    static std::shared_ptr<TAppCore> Create();
    ~TAppCore() override;
    TAppCore(const TAppCore&) = delete;
    TAppCore& operator=(const TAppCore&) = delete;

    // ---- IAppCore -------------------------------------------------------
    void DoRun() override;
    void Terminate() override;
    std::shared_ptr<IBaseHandler> GetHandler() override;

    bool CanRun() const { return isCanDoRun; }
    // One console line in a TConsoleTextColor, printed by the main thread.
    void ShowMessage(const std::string& AMessage, uint8_t b);
    // The main thread's handler of exceptions escaping queued procedures.
    void AppException(std::exception_ptr AError);
    void DoConnect(const std::shared_ptr<TClient>& AClient);
    void DoDisconnectNode(const std::shared_ptr<TClient>& AClient);

private:
    TAppCore();
    void Build();
    // A step failed: the error logged and shown, the node not runnable.
    void StopBuild(const std::string& AError);
    void StartTitleThread();
    // Runs the work on a helper thread while the main thread keeps running the
    // queue, so that nothing the work waits for on the main thread is stuck.
    static void RunPumping(const std::function<void()>& AWork);
    // Waits the (divided) milliseconds while the main thread runs the queue.
    static void PausePumping(int64_t AMs);

    bool FOwnsCS = false;
    int64_t FStartMono = 0;
    std::atomic<bool> isTerminate{false};
    bool isCanDoRun = true;
    std::string FPathLog;
    std::unique_ptr<TFileLocker> fileLocsker;
    TConsolePrinter FPrinter;

    std::unique_ptr<TBaseUI> UI;
    std::unique_ptr<TBlockChainCore> BlockChain;
    std::unique_ptr<TWalletCore> WalletCore;
    std::unique_ptr<TFacadeQueries> FQueries;
    std::unique_ptr<TBlockChainSource> DataSource;
    std::unique_ptr<TNetCore> Net;
    std::unique_ptr<TWebServer> WebServer;
    std::unique_ptr<TConsensusCore2> ConsensusCore;

    // The handler with the views it refers to, kept while any reference to
    // the handler is: the handler ends first, then its views.
    struct THandlerKeep {
        std::unique_ptr<THandlerChainAdapter> Chain;
        std::unique_ptr<THandlerWalletAdapter> Wallet;
        THandlerNetSlot Net;
        THandlerEngineSlot Engine;
        std::shared_ptr<THandlerCore> Handler;
    };
    std::shared_ptr<THandlerKeep> FKeep;
    // The handler, sharing the ownership of FKeep.
    std::shared_ptr<IBaseHandler> HandlerCore;

    std::jthread FTitleThread;
    // The network's connect event reaches this core only through here; it is
    // unhooked (waiting for the events in progress) before the engine goes.
    // The disconnect event stays hooked until the network core is freed, so
    // that the links lost at shutdown are still shown; it reaches the engine,
    // as the connect event does, only through the handler's engine slot.
    TPartSlot<TAppCore> FConnectHook;
};
