// The views of the node's real objects that the application core gives the
// command handler and the consensus engine. Each view refers to the
// application core's owning pointer, so a call made after the part was freed
// (or before it was built) finds no part: it throws, and the caller, which
// catches every exception of its ports, goes on.
#pragma once

#include <memory>

#include "AppCore/HandlerPorts.h"
#include "consensus/EnginePorts.h"

class TBlockChainCore;
class TNetCore;
class TWalletCore;
class TConsensusCore2;

// The chain facade, with the node's open wallet for the intake.
class THandlerChainAdapter : public IHandlerChain {
public:
    THandlerChainAdapter(const std::unique_ptr<TBlockChainCore>& AChain, const std::unique_ptr<TWalletCore>& AWallet)
        : FChain(AChain), FWallet(AWallet) {}
    uint64_t MainChainCount() override;
    bool CheckBlocks(uint64_t AFrom, uint64_t ATo) override;
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override;
    bool SetNewBlocks(TByteView ABuf, std::string& AError) override;
    void DoCorruptedBC() override;
    bool SetTrxCacheChain(TTypesChain AKind, TByteView ABytes) override;
    bool CreateTokenWithCommisson(TByteView ABytes) override;
    TBytes GetAllCacheTrx() override;
    int32_t SetAllCacheTrx(TByteView ABytes) override;
    TPublicKey TryGetPublicKey(uint64_t AID) override;
    bool CheckAddress(const THash& AAddress) override;
    uint64_t TryGetAccountID(const THash& AAddress) override;

private:
    const std::unique_ptr<TBlockChainCore>& FChain;
    const std::unique_ptr<TWalletCore>& FWallet;
};

class THandlerNetAdapter : public IHandlerNet {
public:
    explicit THandlerNetAdapter(const std::unique_ptr<TNetCore>& ANet) : FNet(ANet) {}
    bool Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) override;
    int32_t SendPacket(TByteView ABuf) override;
    void SendAll(TByteView ABuf) override;

private:
    const std::unique_ptr<TNetCore>& FNet;
};

// The consensus engine. Without an engine it is never active.
class THandlerEngineAdapter : public IHandlerEngine {
public:
    explicit THandlerEngineAdapter(const std::unique_ptr<TConsensusCore2>& AEngine) : FEngine(AEngine) {}
    bool Active() override;
    bool Enable() override;
    void SetActive(bool AValue) override;
    void EventEndDownloadBlocks(bool AValue) override;
    // The engine has no receive side yet: frames are dropped.
    void ReceiveData(const std::shared_ptr<IClient>& AClient, TBytes ABody) override;
    void SetValID(uint64_t AValue) override;
    void SetServerIPv4(const std::string& AValue) override;
    void SetServerPort(uint16_t AValue) override;

private:
    const std::unique_ptr<TConsensusCore2>& FEngine;
};

class THandlerWalletAdapter : public IHandlerWallet {
public:
    explicit THandlerWalletAdapter(const std::unique_ptr<TWalletCore>& AWallet) : FWallet(AWallet) {}
    bool OpenWallet(const std::string& AName, const std::string& APassword) override;
    void CloseWallet() override;
    THash CurrentAddress() override;
    bool WalletOpen() override;
    std::string CurrentWords() override;

private:
    const std::unique_ptr<TWalletCore>& FWallet;
};

// The engine's console: the console line writer, the program's title and the
// input mode of standard input.
class TEngineConsoleAdapter : public IEngineConsole {
public:
    void WriteLine(std::string_view AText, uint8_t AColor) override;
    void SetTitle(std::string_view AText, uint8_t AModeTitle) override;
    void DefautMode() override;
};
