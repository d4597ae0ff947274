// TConsensusCore2: the validators' consensus engine of a node.
//
// While active it runs two threads of its own, the activation and link-upkeep
// thread (DoActive) and the orator step machine (DoManagment); each broadcast
// to the validators runs on a short thread the engine also owns. Frames leave
// through the sending operations, blocks are approved and written through the
// chain facade, and the operator sees console lines, the title and notifier
// events.
//
// Shared state: flags, the iteration number, the validator id, counters,
// times and the two orators' ids are atomics and may be read anywhere. The
// orator records, the four id lists, the keys and the last block batch sit
// behind one leaf lock (FCSState) that is never held while sending or calling
// out; readers get copies. The quorum table is guarded by FCSManagment, the
// orator's collection by FCSArrayTXData.
//
// Lock order, never the reverse: FCSManagment before FCSSend and FCSGetQMs;
// FCS2 before FCSArrayTXData before FCSSend; FCSSetNewBlocks before FCSSend;
// FCSSetDefaultOrator before FCSGetQMs; every engine lock before the validator
// list's and the chain facade's; FCSState last of all.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AppCore/ByteIO.h"
#include "AppCore/Config.h"
#include "AppCore/IBaseHandler.h"
#include "consensus/ArrayOfUInt64.h"
#include "consensus/BanList.h"
#include "consensus/ConsensusValues.h"
#include "consensus/EnginePorts.h"
#include "consensus/Iteration.h"
#include "consensus/Keys.h"
#include "consensus/ListVal.h"
#include "consensus/NetPacket.h"
#include "consensus/NodeInf.h"
#include "consensus/NodeState.h"
#include "consensus/PacketCatalogue.h"
#include "consensus/Quorum.h"
#include "consensus/TXData.h"
#include "consensus/Text.h"
#include "platform/MainQueue.h"
#include "platform/Pause.h"

class IClient;

// The neighbours the engine works with; any of them may be absent, and the
// calls that need an absent one give their neutral result.
struct TEngineParts {
    std::shared_ptr<IEngineNet> Net;
    std::shared_ptr<IEngineChain> Chain;
    std::shared_ptr<IEngineWallet> Wallet;
    std::shared_ptr<IEngineConsole> Console;
    std::shared_ptr<IBaseHandler> Handler;
};

// The id lists of the engine besides the enabled list.
enum class TIDList : uint8_t {
    Enable,     // the validators enabled for the current iteration
    White,      // never black-listed: this node, the built-in list, the default orator
    Black,      // black-listed validators
    Connected,  // validators that connected a short while ago
};

class TConsensusCore2 {
public:
    // The default key pair comes from the file "DefaultKeys" in the
    // configuration folder (read once; see DefaultKeys.h); without it the
    // engine holds no key until activation.
    TConsensusCore2(TEngineParts AParts, TConfig& AConfig,
                    platform::MainQueue& AQueue = platform::MainQueue::Instance());
    // The same with the key pair given (empty keys: none).
    TConsensusCore2(TEngineParts AParts, TConfig& AConfig, TPrivKey APrK, TPubKey2 APbK,
                    platform::MainQueue& AQueue = platform::MainQueue::Instance());
    // Stops and joins both threads and every broadcast thread before anything
    // is freed. It waits for nothing that enters from outside (ReceiveData,
    // the link events, the property writers): before it runs, the owner calls
    // EndLinkEvents, unhooks the network's connect and disconnect events and
    // takes the engine out of every slot that reaches it, which waits for the
    // calls in progress.
    ~TConsensusCore2();
    TConsensusCore2(const TConsensusCore2&) = delete;
    TConsensusCore2& operator=(const TConsensusCore2&) = delete;

    // ---- The object (properties, orators, queries, status) ----
    // True: when CheckValidator holds, the flag is set and both threads start
    // (threads still running from before are first stopped and joined).
    // False: the flag clears and both threads are asked to stop. When
    // CheckValidator fails, Enable and Active both become false.
    void SetActive(bool AValue);
    bool Active() const { return FActive.load(); }
    // Changes the flag and this node's list entry, only while CheckValidator holds.
    void SetEnable(bool AValue);
    bool Enable() const { return FEnable.load(); }
    uint64_t ValID() const { return FValID.load(); }
    void SetValID(uint64_t AValue) { FValID.store(AValue); }
    std::string ServerIPv4() const;
    void SetServerIPv4(std::string AValue);
    uint16_t ServerPort() const { return FServerPort.load(); }
    void SetServerPort(uint16_t AValue) { FServerPort.store(AValue); }
    uint64_t IDIteration() const { return FIDIteration.load(); }
    void SetIDIteration(uint64_t AValue) { FIDIteration.store(AValue); }
    consensus::TNodeState GetcsNodeState();
    void SetcsNodeState(const consensus::TNodeState&) {}
    bool Orator() const;
    bool DefaultOrator() const;
    // Copies with TimeStamp := now and IDIteration := the current iteration.
    TNodeInf GetOratorInf() const;
    TNodeInf GetDefaultOratorInf() const;
    // The ids alone, read without a lock.
    uint64_t OratorID() const { return FOratorID.load(); }
    uint64_t DefaultOratorID() const { return FDefaultOratorID.load(); }
    // Makes the validator the current orator (active engine, another id, an id
    // of the validator list), with its console line.
    void SetOratorInf(const TNodeInf& AValue);
    // Accepts the default orator when the engine is active and the validator
    // is listed with a connection; resets the iteration to 0.
    void SetDefaultOratorInf(const TNodeInf& AValue);
    TListVal& Validators() { return FValidators; }
    TBanList& BanList() { return FBanList; }

    std::vector<uint64_t> GetQMs();
    uint64_t GetLastBlock();
    THash32 GetMainLastblocHash();
    TBytes GetAllCacheTrx();
    int32_t GetAllCacheTrxCount();
    // Status 1 disabled, 2 keys verified, 3 enabled: one notifier event with
    // eight bytes of 4, 5 or 6. Any other value raises nothing.
    void DoConsensusStatus(uint8_t AStatus);

    // ---- Console lines and title ----
    // Queues one line, printed on the main thread as " [hh:nn:ss.zzz][iteration]"
    // + text with the time and iteration of printing. tcDefault picks the
    // colour from the text (ColorOfText).
    void Msg(const std::string& AData, uint8_t AColor);
    // The colour of a line: AColor, or for tcDefault the one its words give.
    static uint8_t ColorOfText(std::string_view AData, uint8_t AColor);
    // Whole days since creation, a blank, then hh:nn:ss of the rest.
    std::string UpTime() const;
    // The status text of the title.
    std::string ConsoleHeaderText();
    void SetConsoleHeader();

    // ---- Frames ----
    // A frame of a catalogued type: payload, TimeCreate now, IDIter the
    // current iteration, signed with this node's key when the type is
    // signed. A signed type without a key that signs gives the empty frame,
    // which no sender sends.
    template <class T>
    TNetPacket BuildFrame(uint16_t AType, const T& AValue) {
        return FinishFrame(AType, PayloadCodec<T>::Kind, PayloadCodec<T>::ToBytes(AValue));
    }
    // The payload of a frame of that type; the empty value for another type or
    // a payload that does not read.
    template <class T>
    static T ReadFrame(const TNetPacket& APacket, uint16_t AType) {
        if (APacket.PacketType != AType) return T{};
        return PayloadCodec<T>::FromBytes(APacket.Data);
    }
    // The bytes of a frame to send; none for the empty frame.
    static TBytes FrameBytes(TNetPacket APacket);

    TNetPacket NetPacketNope(int32_t AValue) { return BuildFrame(tpNope, AValue); }
    TNetPacket NetPacketNodeConnect(const TNodeInf& AValue) { return BuildFrame(tpNodeConnect, AValue); }
    static TNodeInf NetPacketNodeConnect(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpNodeConnect); }
    TNetPacket NetPacketNodeEnable(const consensus::TNodeState& AValue) { return BuildFrame(tpNodeEnable, AValue); }
    static consensus::TNodeState NetPacketNodeEnable(const TNetPacket& APacket) {
        return ReadFrame<consensus::TNodeState>(APacket, tpNodeEnable);
    }
    TNetPacket NetPacketGetNodeEnable(uint64_t AValue) { return BuildFrame(tpGetNodeEnable, AValue); }
    TNetPacket NetPacketDefNodeInfo(const TNodeInf& AValue) { return BuildFrame(tpDefNodeInfo, AValue); }
    static TNodeInf NetPacketDefNodeInfo(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpDefNodeInfo); }
    static uint64_t NetPacketGetNodeInfo(const TNetPacket& APacket) { return ReadFrame<uint64_t>(APacket, tpGetNodeInfo); }
    static TNodeInf NetPacketNodeInfo(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpNodeInfo); }
    TNetPacket NetPacketNodeInfoID(const TNodeInf& AValue) { return BuildFrame(tpNodeInfoID, AValue); }
    static TNodeInf NetPacketNodeInfoID(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpNodeInfoID); }
    TNetPacket NetPacketOratorInfo(const TNodeInf& AValue) { return BuildFrame(tpOratorInfo, AValue); }
    static TNodeInf NetPacketOratorInfo(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpOratorInfo); }
    TNetPacket NetPacketNewOratorInfo(const TNodeInf& AValue) { return BuildFrame(tpNewOratorInfo, AValue); }
    static TNodeInf NetPacketNewOratorInfo(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpNewOratorInfo); }
    static uint64_t NetPacketGetIterationInfo(const TNetPacket& APacket) {
        return ReadFrame<uint64_t>(APacket, tpGetIterationInfo);
    }
    static TIteration NetPacketIterationInfo(const TNetPacket& APacket) {
        return ReadFrame<TIteration>(APacket, tpIterationInfo);
    }
    TNetPacket NetPacketNextIteration(uint64_t AValue) { return BuildFrame(tpNextIteration, AValue); }
    static uint64_t NetPacketNextIteration(const TNetPacket& APacket) { return ReadFrame<uint64_t>(APacket, tpNextIteration); }
    TNetPacket NetPacketValList(const TArrayOfUInt64& AValue) { return BuildFrame(tpValList, AValue); }
    static TArrayOfUInt64 NetPacketValList(const TNetPacket& APacket) { return ReadFrame<TArrayOfUInt64>(APacket, tpValList); }
    TNetPacket NetPacketEnableValList(const TArrayOfUInt64& AValue) { return BuildFrame(tpEnableValList, AValue); }
    static TArrayOfUInt64 NetPacketEnableValList(const TNetPacket& APacket) {
        return ReadFrame<TArrayOfUInt64>(APacket, tpEnableValList);
    }
    TNetPacket NetPacketGetTransaction(uint16_t AValue) { return BuildFrame(tpGetTransaction, AValue); }
    TNetPacket NetPacketTransaction(const TBytes& AValue) { return BuildFrame(tpTransaction, AValue); }
    static TBytes NetPacketTransaction(const TNetPacket& APacket) { return ReadFrame<TBytes>(APacket, tpTransaction); }
    TNetPacket NetPacketGetBlock(uint16_t AValue) { return BuildFrame(tpGetBlock, AValue); }
    TNetPacket NetPacketBlock(uint64_t ACount, const TBytes& ABlocks) { return BuildFrame(tpBlock, TBlockPayload{ACount, ABlocks}); }
    static uint64_t NetPacketBlockCount(const TNetPacket& APacket) { return ReadFrame<TBlockPayload>(APacket, tpBlock).Count; }
    static TBytes NetPacketBlockBytes(const TNetPacket& APacket) { return ReadFrame<TBlockPayload>(APacket, tpBlock).Blocks; }
    TNetPacket NetPacketWaitBlockCount(uint32_t AValue) { return BuildFrame(tpWaitBlockCount, AValue); }
    static uint32_t NetPacketWaitBlockCount(const TNetPacket& APacket) { return ReadFrame<uint32_t>(APacket, tpWaitBlockCount); }
    TNetPacket NetPacketBadValidator(const TNodeInf& AValue) { return BuildFrame(tpBadValidator, AValue); }
    static TNodeInf NetPacketBadValidator(const TNetPacket& APacket) { return ReadFrame<TNodeInf>(APacket, tpBadValidator); }
    TNetPacket NetPacketPing(TWireDateTime AValue) { return BuildFrame(tpPing, AValue); }
    static TWireDateTime NetPacketPing(const TNetPacket& APacket) { return ReadFrame<TWireDateTime>(APacket, tpPing); }
    // 0 asks for this node's own id.
    TNetPacket NetPacketGetDefaultOratorInfo(uint64_t AValue) {
        return BuildFrame(tpGetDefaultOratorInfo, AValue == 0 ? ValID() : AValue);
    }
    TNetPacket NetPacketDefaultOratorInfo(const TNodeInf& AValue) { return BuildFrame(tpDefaultOratorInfo, AValue); }
    static TNodeInf NetPacketDefaultOratorInfo(const TNetPacket& APacket) {
        return ReadFrame<TNodeInf>(APacket, tpDefaultOratorInfo);
    }
    TNetPacket NetPacketMessage(const TText& AValue) { return BuildFrame(tpMessage, AValue); }
    static TText NetPacketMessage(const TNetPacket& APacket) { return ReadFrame<TText>(APacket, tpMessage); }

    // This node's own description: this node's id and server address, the
    // engine's creation time, the current iteration, signed with its key.
    TNodeInf OwnNodeInfo();
    // The ids of the validator list in list order, IDIter the iteration.
    TArrayOfUInt64 ValidatorIDList();

    // ---- Sending and validator checks ----
    // A peer packet of type 40 around the frame's bytes, in wire form.
    static TBytes WrapToTPacket(TByteView AData);
    // Sends a frame over the connection: what it sent, or -1.
    int32_t SendToClient1(const std::shared_ptr<IClient>& AClient, TByteView AData);
    int32_t SendToClient2(const std::shared_ptr<IClient>& AClient, TByteView AData) { return SendToClient1(AClient, AData); }
    int32_t SendToOrator(TByteView AData);
    // -1 without sending while no default orator is known.
    int32_t SendToDefaultOrator(TByteView AData);
    // A complete peer packet to every accepted connection without validator id.
    void SendToAllClient(TByteView ABuf);
    // Broadcast to every connected validator with a wait of 5000 ms per
    // started KiB: the ids reached, or an empty list when the wait ran out.
    TArrayOfUInt64 SendToAllValidators(TByteView AData);
    // The broadcast loop itself.
    TArrayOfUInt64 SendToAllValidators_v1(TByteView AData);
    // Opens or confirms the link to the validator and introduces this node:
    // its list index, or -1.
    int32_t ConnectToValidator(const TNodeInf& ANodeInfo);
    // This node may act as a validator.
    bool CheckValidator();
    TPubKey2 GetPubKeyOfID(uint64_t AID);
    // Lists every holder of the mining right that is missing; the holder count.
    int32_t AddValToList();
    void AddBuiltInWhiteList();

    // ---- Step machine ----
    // The thread body: 15 s, the start, then one pass a second while active.
    void DoManagment(std::stop_token AStop);
    // What the thread does before its first pass.
    void ManagmentStart();
    // One pass: the step (default orator only), the stall check, the ban-list
    // reload and the title.
    void ManagmentPass(const std::stop_token& AStop = {});
    // Builds and sends the packet of the step when this node is the default
    // orator: the step, else -1.
    int32_t Managment(int32_t AStep);
    void IncIDIteration();
    int32_t CurrentStep();
    // Copies taken under the step lock.
    TQuorumList QuorumList();
    // Sets step flags as the receive side does, under the step lock.
    void SetQuorumStep(int32_t AStep, uint64_t AID, uint8_t AState);
    int64_t StepMark() const { return FStepMark.load(); }
    // Draws an index below the bound for the orator choice of step 1 (a
    // uniform draw unless a test sets another).
    using TDraw = std::function<uint32_t(uint32_t ABound)>;
    void SetOratorDraw(TDraw ADraw);
    // The orator choice of step 1 over the enabled ids: index 0 for one id;
    // otherwise a draw, drawn again (after a pause) at most five times while
    // it names the current orator, then (k + 3) mod n if it still does.
    static size_t ChooseOratorIndex(const std::vector<uint64_t>& AIDs, uint64_t ACurrentOrator, const TDraw& ADraw,
                                    const std::stop_token& AStop = {});

    // ---- Activation and link events ----
    void DoActive(std::stop_token AStop);
    // DoActive's steps before its upkeep loop: Ended when the thread ends at
    // once, Deactivated when it reports the engine off, Running when the
    // upkeep loop follows.
    enum class TActivation : uint8_t { Ended, Deactivated, Running };
    TActivation Activate(const std::stop_token& AStop = {});
    // One pass of the upkeep loop, without its closing pause.
    void UpkeepPass(const std::stop_token& AStop = {});
    int32_t SelfConnect();
    void EventConnect(const std::shared_ptr<IClient>& AClient);
    // Ends the pauses of the link events in progress at once and makes later
    // ones return without pausing; called by the owner before it frees the
    // engine, so that unhooking the events does not wait out their pauses.
    void EndLinkEvents() { FLifeStop.request_stop(); }
    void EventDisconnect(const std::shared_ptr<IClient>& AClient, bool ALog);
    void EventEndDownloadBlocks(bool AValue);

    // ---- Receive side ----
    // One consensus frame from the connection: admission, then the handler of
    // its type, on the calling thread. Holds its own references for the call.
    void ReceiveData(const std::shared_ptr<IClient>& AClient, TBytes AData);
    void ReceiveDataR(const std::shared_ptr<IClient>& AClient, TByteView AData);

    // ---- Approval ----
    int32_t ApproveAllCachedBlocks(const TArrayTXData& ATXData, TBytes& ABlocks);
    bool SetNewBlocks2(TByteView ABlocks, std::string& AError);

    // ---- State shared with the receive side ----
    TArrayOfUInt64 IDList(TIDList AList) const;
    bool InIDList(TIDList AList, uint64_t AID) const;
    int32_t AddToIDList(TIDList AList, uint64_t AID);
    void ClearIDList(TIDList AList);
    void SetIDList(TIDList AList, const TArrayOfUInt64& AValue);
    int64_t CheckNetTime() const { return FCheckNetTime.load(); }
    void SetCheckNetTime(int64_t AMillis) { FCheckNetTime.store(AMillis); }
    int64_t TimeClearBan() const { return FTimeClearBan.load(); }
    uint32_t WaitBlocksCount() const { return FWaitBlocksCount.load(); }
    // Adds to the step-5 extension; saturates at the largest 32-bit value.
    void AddWaitBlocksCount(uint32_t AValue);
    // A count an orator announced: 2^31 or more is a negative count sent as
    // its unsigned value and adds nothing.
    void AddReceivedWaitBlocks(uint32_t AValue);
    uint64_t CountNewBlocks() const { return FCountNewBlocks.load(); }
    void SetCountNewBlocks(uint64_t AValue) { FCountNewBlocks.store(AValue); }
    TBytes NewBlocks() const;
    void SetNewBlocks(TBytes AValue);
    uint64_t MainChainCountRead() const { return FMainChainCount.load(); }
    uint16_t CountValidators() const { return FCountValidators.load(); }
    void SetCountValidators(uint16_t AValue) { FCountValidators.store(AValue); }
    // The orator records as stored (no time stamp or iteration put in), and
    // plain stores of them without the checks and lines of SetOratorInf and
    // SetDefaultOratorInf.
    TNodeInf OratorRecord() const;
    TNodeInf DefaultOratorRecord() const;
    void SetOratorRecord(const TNodeInf& AValue);
    void SetDefaultOratorRecord(const TNodeInf& AValue);
    // The keys in use (copies).
    TPrivKey PrivKey() const;
    TPubKey2 PubKey() const;
    std::recursive_mutex& CSManagment() { return FCSManagment; }
    std::recursive_mutex& CSArrayTXData() { return FCSArrayTXData; }
    std::recursive_mutex& CS2() { return FCS2; }
    std::recursive_mutex& CSSend() { return FCSSend; }
    TArrayTXData& ArrayTXData() { return FArrayTXData; }  // under CSArrayTXData
    // The parts, for the receive side.
    const TEngineParts& Parts() const { return FParts; }
    TConfig& Config() { return FConfig; }
    int64_t StartTime() const { return FStartTime; }

    // Waits on the node's clock, ended by the stop token (Pause).
    static bool Pause(int64_t AMillis, const std::stop_token& AStop = {});

private:
    // One broadcast: its thread and the outcome it leaves for the caller,
    // shared because the caller may stop waiting before the thread ends.
    struct TBroadcast {
        struct TState {
            platform::TEvent Done;
            std::mutex Mu;
            TArrayOfUInt64 Result;  // Mu
        };
        std::shared_ptr<TState> State;
        std::jthread Thread;
    };

    TNetPacket FinishFrame(uint16_t AType, TPayloadKind AKind, TBytes APayload);
    // An orator record with the time stamp and iteration put in.
    TNodeInf Stamped(TNodeInf ARecord) const;
    void SetKeys(TPrivKey APrK, TPubKey2 APbK);
    TArrayOfUInt64& ListOf(TIDList AList);
    const TArrayOfUInt64& ListOf(TIDList AList) const;
    // Step 0 to 6 of the step machine, under the step lock.
    void RunStep(const std::stop_token& AStop);
    void StepOne(const std::stop_token& AStop);
    void NextIteration();  // step 0, the next iteration, the step mark now
    void StallCheck();
    void StopThreads();
    void ReapBroadcasts(bool AAll);
    bool StepOlderThan(int64_t AMillis) const;
    std::string NowText() const;
    // DoActive's steps; false ends the thread.
    bool ActivateKeys();
    void ActivatePrepare();
    bool ActivateAnnounce();
    void ActivateConnected(const std::stop_token& AStop);

    const TEngineParts FParts;
    TConfig& FConfig;
    platform::MainQueue& FQueue;

    const int64_t FStartTime;  // creation, Unix ms of the node's clock
    const int64_t FTimeStart;  // the time stamp of OwnNodeInfo

    std::recursive_mutex FCS2;
    std::recursive_mutex FCSManagment;
    std::recursive_mutex FCSGetQMs;
    std::recursive_mutex FCSSetNewBlocks;
    std::recursive_mutex FCSSetDefaultOrator;
    std::recursive_mutex FCSSend;
    std::recursive_mutex FCSArrayTXData;
    mutable std::mutex FCSState;    // leaf: the fields marked "FCSState"
    std::mutex FCSThreads;           // the two thread handles
    std::mutex FCSBroadcasts;        // the broadcast threads

    std::atomic<bool> FActive{false};
    std::atomic<bool> FEnable{false};
    // Read at printing by queued console lines, which may outlive the engine.
    std::shared_ptr<std::atomic<uint64_t>> FIterationShared;
    std::atomic<uint64_t>& FIDIteration;
    std::atomic<uint64_t> FValID{0};
    std::atomic<uint64_t> FMainChainCount{0};
    std::atomic<uint64_t> FOratorID{0};
    std::atomic<uint64_t> FDefaultOratorID{0};
    std::atomic<uint16_t> FServerPort{0};
    std::atomic<uint16_t> FCountValidators{0};
    std::atomic<uint32_t> FWaitBlocksCount{0};
    std::atomic<int32_t> FCacheTrxCount{0};
    std::atomic<uint64_t> FCountNewBlocks{0};
    std::atomic<int64_t> FCheckNetTime{0};
    std::atomic<int64_t> FTimeClearBan{0};
    std::atomic<int64_t> FTimeClearConnected{0};
    std::atomic<int64_t> FStepMark{0};
    std::atomic<int64_t> FBanMark{0};

    // FCSState
    std::string FServerIPv4;
    TNodeInf FOratorInf;
    TNodeInf FDefaultOrator;
    TArrayOfUInt64 FEnableValList;
    TArrayOfUInt64 FWhiteListValidators;
    TArrayOfUInt64 FBlackListValidators;
    TArrayOfUInt64 FConnectedListValidators;
    TBytes FNewBlocks;
    TPrivKey FPrK;
    TPubKey2 FPbK;
    std::vector<uint64_t> FaQMs;  // FCSGetQMs
    TDraw FDraw;                  // FCSManagment

    TQuorumList FQuorumList;    // FCSManagment
    TArrayTXData FArrayTXData;  // FCSArrayTXData
    TBanList FBanList;
    TListVal FValidators;

    std::jthread FActiveThread;      // FCSThreads
    std::jthread FManagmentThread;   // FCSThreads
    std::list<TBroadcast> FBroadcasts;  // FCSBroadcasts
    // Asked to stop when the engine goes: ends the pauses of the link events.
    std::stop_source FLifeStop;
};
