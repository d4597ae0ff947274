// The views that the application core gives the command handler of the parts
// built after it (network core, consensus engine), and the consensus engine's
// console. A slot is given its part once the part is built and loses it
// before the part is freed (waiting for calls in progress); a call that finds
// no part throws, and the handler, which catches every exception of its
// ports, goes on.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>

#include "AppCore/Controller/HandlerPorts.h"
#include "consensus/EnginePorts.h"

class TNetCore;
class TConsensusCore2;

template <class T>
class TPartSlot {
public:
    // Nullptr takes the part away, once no call uses it.
    void Set(T* APart) {
        std::unique_lock lock(FCS);
        FPart = APart;
    }
    // Runs the call on the part; throws without one.
    template <class F>
    auto With(F&& ACall) {
        std::shared_lock lock(FCS);
        if (!FPart) throw std::runtime_error("the part is not there");
        return ACall(*FPart);
    }
    // Runs the call on the part when it is there; false without one.
    template <class F>
    bool IfThere(F&& ACall) {
        std::shared_lock lock(FCS);
        if (!FPart) return false;
        ACall(*FPart);
        return true;
    }
    bool Has() {
        std::shared_lock lock(FCS);
        return FPart != nullptr;
    }

private:
    std::shared_mutex FCS;
    T* FPart = nullptr;
};

// The network core, which is built after the handler and freed before it.
class THandlerNetSlot : public IHandlerNet {
public:
    TPartSlot<TNetCore> Slot;
    bool Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) override;
    int32_t SendPacket(TByteView ABuf) override;
    void SendAll(TByteView ABuf) override;
};

// The consensus engine, built after the handler and freed before it. Without an engine it is never active.
class THandlerEngineSlot : public IHandlerEngine {
public:
    TPartSlot<TConsensusCore2> Slot;
    bool Active() override;
    bool Enable() override;
    void SetActive(bool AValue) override;
    void EventEndDownloadBlocks(bool AValue) override;
    void ReceiveData(const std::shared_ptr<IClient>& AClient, TBytes ABody) override;
    void SetValID(uint64_t AValue) override;
    void SetServerIPv4(const std::string& AValue) override;
    void SetServerPort(uint16_t AValue) override;
};

// The engine's console: the console line writer, the program's title and the
// input mode of standard input.
class TEngineConsoleAdapter : public IEngineConsole {
public:
    void WriteLine(std::string_view AText, uint8_t AColor) override;
    void SetTitle(std::string_view AText, uint8_t AModeTitle) override;
    void DefautMode() override;
};
