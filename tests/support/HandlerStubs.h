// The command handler's neighbours doing nothing: a network that starts and
// takes every packet, an engine neither active nor enabled, no wallet open and
// a UI that shows nothing. Stubs in tests, fuzz harnesses and benchmarks derive
// from them and override only what they answer or record; HandlerParts wires
// a set of neighbours to one handler.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "AppCore/Config.h"
#include "AppCore/Controller/HandlerCore.h"
#include "platform/MainQueue.h"
#include "ui/BaseUI.h"

class TNullHandlerNet : public IHandlerNet {
public:
    bool Start(int64_t, uint16_t, uint16_t) override { return true; }
    int32_t SendPacket(TByteView ABuf) override { return static_cast<int32_t>(ABuf.size()); }
    void SendAll(TByteView) override {}
};

class TNullHandlerEngine : public IHandlerEngine {
public:
    bool Active() override { return false; }
    bool Enable() override { return false; }
    void SetActive(bool) override {}
    void EventEndDownloadBlocks(bool) override {}
    void ReceiveData(const std::shared_ptr<IClient>&, TBytes) override {}
    void SetValID(uint64_t) override {}
    void SetServerIPv4(const std::string&) override {}
    void SetServerPort(uint16_t) override {}
};

class TNullHandlerWallet : public IHandlerWallet {
public:
    bool OpenWallet(const std::string&, const std::string&) override { return false; }
    void CloseWallet() override {}
    THash CurrentAddress() override { return THash{}; }
    bool WalletOpen() override { return false; }
    std::string CurrentWords() override { return {}; }
};

class TNullUI : public TBaseUI {
public:
    TNullUI() { SetShowMessage([](const std::string&, uint8_t) {}); }
    void ShutDown(std::string_view) override {}
    void DoRun() override {}
    void DoTerminate() override {}
    bool GetTerminated() const override { return false; }
    void DoUpdate() override {}
};

// The handler's parts over these neighbours; `engine` may be none, and the
// optional parts stay unset.
inline THandlerParts HandlerParts(IHandlerChain& chain, IHandlerNet& net, IHandlerEngine* engine,
                                  IHandlerWallet& wallet, TBaseUI& ui, TConfig& config,
                                  platform::MainQueue& queue) {
    THandlerParts parts;
    parts.Chain = &chain;
    parts.Net = &net;
    parts.Engine = engine;
    parts.Wallet = &wallet;
    parts.UI = &ui;
    parts.Config = &config;
    parts.Queue = &queue;
    return parts;
}
