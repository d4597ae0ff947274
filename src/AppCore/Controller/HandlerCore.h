// The command handler: the one object behind IBaseHandler through which the
// network core, the web server, the HTTP data source, the console UI and the
// consensus engine reach the node's logic. It refers to the cores the
// application core owns (through the narrow views of HandlerPorts.h) and
// owns only its log, its locks and its request thread.
//
// The operations are grouped by theme in files of their own: the object, the
// console dispatcher and the shared helpers (HandlerCore.cpp), the receive
// path, the system check and the block download (HandlerReceive.cpp), block
// sending (HandlerSendBlocks.cpp), transactions, cache exchange, identity and
// consensus frames (HandlerTrx.cpp), the console command operations
// (HandlerConsoleCommands.cpp) and the GUI and web command sets
// (HandlerGUICommands.cpp).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AppCore/ByteIO.h"
#include "AppCore/Controller/HandlerLog.h"
#include "AppCore/Controller/HandlerPorts.h"
#include "AppCore/IBaseHandler.h"
#include "AppCore/Logs.h"
#include "AppCore/Notifyer.h"
#include "AppCore/Types.h"
#include "platform/Wipe.h"

class TBaseUI;
class TBlockChainInquiries;
struct TBuferHeader;
class TConfig;
class THandlerCommands;
class TWalletCore;
class IDataSource;
namespace platform {
class LineSource;
class MainQueue;
}  // namespace platform

// What the handler refers to; the application core sets it once, before any
// other part can call the handler. Every pointer but Engine and DataSource is
// required.
struct THandlerParts {
    IHandlerChain* Chain = nullptr;
    IHandlerNet* Net = nullptr;
    IHandlerEngine* Engine = nullptr;  // none: the engine is never active
    IHandlerWallet* Wallet = nullptr;
    TBaseUI* UI = nullptr;
    TConfig* Config = nullptr;
    platform::LineSource* Input = nullptr;  // the console's line source
    platform::MainQueue* Queue = nullptr;
    IDataSource* DataSource = nullptr;  // none: HTTP requests are refused
    // The chain facade and the wallet core the command operations build,
    // sign and look up with; none: those commands fail.
    TBlockChainInquiries* Facade = nullptr;
    TWalletCore* WalletCore = nullptr;
    // Starts the web server on the port; not set: nothing to start.
    std::function<bool(uint16_t)> StartWebServer;
    // Starts the HTTP data source's refresh thread; not set: none.
    std::function<void()> StartRefresh;
};

// The handler's waits; tests shorten them and drive the monotonic clock.
struct THandlerTimings {
    // How long a batch send may wait for the main thread.
    std::chrono::milliseconds SendWait{10000};
    // From a transfer to the block request it triggers.
    std::chrono::milliseconds NewBlocksDelay{25000};
    // The least spacing of two block requests.
    std::chrono::milliseconds NewBlocksSpacing{30000};
    // Monotonic milliseconds; empty: std::chrono::steady_clock.
    std::function<int64_t()> MonoNow;
};

class THandlerCore : public IBaseHandler, public std::enable_shared_from_this<THandlerCore> {
public:
    static constexpr std::string_view ClassName = "THandlerCore";
    // Main-chain blocks in one batch.
    static constexpr uint64_t BatchBlocks = 501;

    // The log "THandlerCore" in the log folder of Paths; no threads yet.
    static std::shared_ptr<THandlerCore> Create(THandlerParts AParts, THandlerTimings ATimings = {});
    // Stops and joins the request thread; frees none of the cores.
    ~THandlerCore() override;
    THandlerCore(const THandlerCore&) = delete;
    THandlerCore& operator=(const THandlerCore&) = delete;

    // ---- IBaseHandler --------------------------------------------------------
    void HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override;
    void HandleReceiveHTTPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override;
    void HandleCommand(uint8_t Command, const TStrings& Args) override;
    void HandleGUICommand(uint8_t Command, const TStrings& Args, TCallBack ACallback) override;
    void HandleWebDataControl(uint8_t Command, const TStrings& Args, TCallBack ACallback) override;
    void HandleConnectClient(const std::string&) override {}
    void HandleDisconnectClient(const std::string&) override {}
    // True when the first upstream address and the static IP are both
    // "127.0.0.1" or both something else.
    bool CheckLocalHost() override;
    // Type 0 with an empty body to the upstream node; false when the send
    // gave -1. Clears the unanswered count request.
    bool DoSendStartPacket() override;
    bool GetisTerminated() override;

    // ---- Shared helpers ------------------------------------------------------
    // One console line in a TConsoleTextColor; never blocks on the main thread.
    void UIMsg(std::string_view AMsg, uint8_t b = 0);
    // UIMsg of a line that holds a secret (seed words), wiped once shown.
    void UISecretMsg(std::string&& AMsg, uint8_t b = 0);
    // The orderly exit with a message.
    void ShutDown(std::string_view Msg);
    // The node-state check: true unless NodeState is Invalid. For a packet of
    // the main connection (or no packet) it reports, waits for a console
    // line, shuts down and gives false; for another connection's packet it
    // only logs and gives false.
    bool isValid(const IClient* From = nullptr);
    // Verifies the main blocks from where the last passing check ended.
    bool CheckBC();
    // After a transfer: asks the upstream node for new blocks NewBlocksDelay
    // later, at most once per NewBlocksSpacing; false unless a full node.
    bool GetNewBlocks();
    void SetNodeStateFromConfig();
    // The ID that the rest of the body proves with its signature, or 0.
    uint64_t CheckIDInSystem(TByteView ABody);
    // Opens the configured wallet, settles the node state and activates the
    // engine of a validator.
    void InitializeState();
    // A packet's type and body as the packet reader gives them, the body a
    // view into AData (or into AMarker for the reader's error markers).
    static uint8_t ReadPacketView(TByteView AData, TByteView& ABody, TBytes& AMarker);
    // Sends the batches of main blocks from AFrom - 1 to the own count;
    // the sum of the send results, -1 without a connection.
    int32_t SendRequestedBlocks(const std::shared_ptr<IClient>& AClient, uint64_t AFrom);

    // A wallet registration this node sent upstream: answers 10 are matched
    // to these, oldest first.
    void NoteRegistration(const THash& AAddress, std::string AWords);

    // ---- Thin calls for the GUI command set ------------------------------------
    // True when the open wallet's account holds the mining right.
    bool CheckMiningAccount();
    bool SaveConfigNet(const std::string& ANet);
    // Starts a new copy of the program, then shuts this one down.
    void Restart();
    TStrings GetTransactionHistory(uint64_t AID, uint64_t ATID);
    uint64_t TokenIDByText(const std::string& AText);
    // The Base58 text of the open wallet's address.
    std::string OpenWalletAddress();

    uint64_t LastSuccessfulCheckIDBlock() const { return FLastSuccessfulCheckIDBlock.load(); }
    uint64_t CountReceiveTCPData() const { return FCountReceiveTCPData.load(); }
    TLogs& Log() { return FLog; }
    const THandlerParts& Parts() const { return FParts; }
    THandlerCommands& Commands() { return *FCommands; }

private:
    THandlerCore(THandlerParts AParts, THandlerTimings ATimings);

    // One console line (standard output while there is no console).
    void ShowLine(const std::string& AText, uint8_t b);

    // A wallet registration waiting for its answer; the words of a wallet the
    // console made are wiped when the record goes.
    struct TRegistration {
        THash Address;
        platform::TWipedText Words;
    };

    // Console codes of the command table; false for a code without one.
    bool DoConsoleCommand(uint8_t Command, const TStrings& Args);
    // Code 255: starts the network and the web server.
    void StartCheck();
    // Shows the accepted wallet's address and words.
    void OnAcceptCC(const TRegistration& AReg);
    // Waits for the account chain to take the registration, then shows it.
    void SubscribeAccepted(TRegistration AReg);
    void StartRefreshOnce();
    int64_t MonoNow() const;
    void NewBlocksRequest(std::stop_token AStop);

    // ---- Receive path (HandlerReceive.cpp) -----------------------------------
    void Dispatch(const std::shared_ptr<IClient>& From, TByteView ABytes, uint8_t AType, TByteView ABody);
    void OnAuth(IClient& From, TByteView ABytes);
    void OnAuthOk(IClient& From);
    void OnAuthBad(IClient& From);
    void OnVersion(IClient& From, TByteView ABody);
    void OnCountBlock(IClient& From, TByteView ABody);
    void OnGetBlockFrom(const std::shared_ptr<IClient>& From, TByteView ABody);
    void OnBlocks(IClient& From, TByteView ABytes, TByteView ABody);
    void OnNewBlocks(IClient& From, TByteView ABytes, TByteView ABody);
    // Logs the batch header of a blocks answer; an empty one is said on the
    // console too, and gives false.
    bool BatchHeaderSaid(const TBuferHeader& H, std::string_view AAnswer, const std::string& AProc);
    // A batch that does not follow the chain's last block ALast: one that
    // starts past it asks for the blocks after ALast; any other ends the
    // download.
    void BatchNotApplied(IClient& From, uint64_t ABegin, uint64_t ALast, uint64_t ACount);
    void OnGetBlockV2(IClient& From, TByteView ABody);
    void OnError(IClient& From, TByteView ABody);
    // Chains moved aside after a failed check: engine off, shutdown, status 2.
    void Corrupted(IClient& From, std::string_view AAlert, std::string_view ALog, std::string_view AShutDown);

    // ---- Transactions, cache, identity, frames (HandlerTrx.cpp) --------------
    void OnTrxRequest(IClient& From, TByteView ABytes, uint8_t AType, TByteView ABody);
    void OnTrxAnswer(IClient& From, uint8_t AType, TByteView ABody);
    void OnNewCCAnswer(IClient& From, bool AAccepted);
    void OnGetCache(IClient& From);
    void OnCache(IClient& From, TByteView ABody);
    void OnIDInSystem(IClient& From, TByteView ABody);
    void OnIDNoAnswer(IClient& From, TByteView ABody);
    void OnValidatorFrame(const std::shared_ptr<IClient>& From, TByteView ABody);

    // ---- Log helpers ---------------------------------------------------------
    std::string CountTag() const;
    // The procedure name of the receive path's lines.
    static const std::string& ReceiveProc();
    // What the receive log writes of packet number ACount from From.
    static TReceiveNote ReceiveNote(const IClient& From, uint64_t ACount, size_t ASize, uint8_t AType);
    static std::string ConnTag(const IClient* From);
    std::string Proc(std::string_view AName) const;
    // A line in the connection's log: the count tag, the connection tag, the text.
    void ConnLog(IClient& From, std::string_view AMsg, std::string_view AProc = "HandleReceiveTCPData");
    // Sends a packet of the type and body to the connection.
    static void Reply(IClient& From, uint8_t AType, TBytes ABody);
    void SendUp(uint8_t AType, TBytes ABody);
    // A UInt64 body; false (logged) when shorter than 8 bytes.
    bool ReadUInt64(IClient& From, TByteView ABody, uint8_t AType, uint64_t& AValue);

    THandlerParts FParts;
    THandlerTimings FTimings;
    TLogs FLog;
    // The receive path's two lines per packet.
    TDeferredLog FReceiveLog{FLog, ReceiveProc()};
    std::mutex FCSCheckBC;
    std::atomic<uint64_t> FCountReceiveTCPData{0};
    std::atomic<uint64_t> FCountReceiveHTTPData{0};
    std::atomic<uint64_t> FLastSuccessfulCheckIDBlock{0};
    // A type 5 went upstream and its type 6 has not come.
    std::atomic<bool> FCountRequestPending{false};
    std::atomic<bool> FRefreshStarted{false};
    std::atomic<bool> FStopping{false};
    // The Invalid state was reported once; later checks fail at once.
    std::atomic<bool> FInvalidReported{false};

    // The request thread of GetNewBlocks and the time it started (monotonic
    // ms); under FCSNewBlocks.
    std::mutex FCSNewBlocks;
    std::condition_variable_any FNewBlocksCV;
    bool FNewBlocksStarted = false;
    int64_t FTimeGetNewBlock = 0;
    std::atomic<bool> FNewBlocksRunning{false};
    std::jthread FNewBlocksThread;

    // Leaf lock: the subscriptions for accepted wallets and the unanswered
    // registrations.
    std::mutex FCSToken;
    std::vector<TSubscribeToken> SubscribeTokens;
    std::deque<TRegistration> FRegistrations;

    // The console, GUI and web command operations (HandlerCommands.h).
    std::unique_ptr<THandlerCommands> FCommands;
};
