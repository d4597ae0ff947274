// The event notifier: one part of the node announces that something happened
// (an account was written, the upstream connection came up, ...) and every
// subscriber of that event is called on the main thread with the event's bytes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "AppCore/ByteIO.h"

enum class TEvents : uint8_t {
    nOnAcceptCC = 0,
    nOnAcceptTransfers = 1,
    nOnOkAuth = 2,
    nOnBadAuth = 3,
    nOnBadVersion = 4,
    nOnGoodVersion = 5,
    nOnStartDownalodBlocks = 6,
    nOnEndDownloadBlocks = 7,
    nOnMainConnect = 8,
    nOnMainDisconnect = 9,
    nOnDowloadUpdate = 10,
    nOnSaveUpdatePackage = 11,
    nOnStartInstall = 12,
    nOnSwitchLang = 13,
    nOnSwitchNET = 14,
    nOnConsensusEnable = 15,
    nOnConsensusDisable = 16,
    nOnConsensusWait = 17,
    nOnEndDownloadAllBlocks = 18,
    nOnCheckBlocks = 19,
};

// Identifies a subscriber for UnSubscribe: compared by identity (the very
// object given to Subscribe), never by its bytes.
using TSubscribeToken = std::shared_ptr<const TBytes>;
// A new token object; equal bytes in two tokens still make two tokens.
TSubscribeToken NewSubscribeToken(TBytes bytes = {});

class TNotifyer {
public:
    using TCallBack = std::function<void(const TBytes& AData)>;

    TNotifyer() = default;
    ~TNotifyer();
    TNotifyer(const TNotifyer&) = delete;
    TNotifyer& operator=(const TNotifyer&) = delete;

    // Adds one subscription; subscribing twice gives two deliveries.
    void Subscribe(TCallBack ACallBack, TEvents ATypeEvent, const TSubscribeToken& ASubscribeToken);
    // Removes every subscription made with that very token, whatever its event.
    void UnSubscribe(const TSubscribeToken& ASubscribeToken);
    // Delivers the event to each of its subscribers, in subscription order, on
    // the main thread: at once when called there, else through the main-thread
    // queue without waiting. A subscription removed before its queued delivery
    // runs is not called. Never throws; a failing callback is logged and the
    // other deliveries go on.
    void DoEvent(TEvents AEvent, TByteView AData);
    void DoEvent(TEvents AEvent) { DoEvent(AEvent, TByteView()); }
    // Removes every subscription.
    void Clear();

private:
    struct TNotifyData {
        TEvents TypeEvent;
        std::shared_ptr<const TCallBack> CallBack;
        TSubscribeToken SubscribeToken;
        // Cleared when the subscription is removed; a queued delivery tests it.
        std::shared_ptr<std::atomic<bool>> Active;
    };
    static void Deliver(const TNotifyData& entry, const TBytes& data);

    std::recursive_mutex CS;
    std::vector<TNotifyData> NotifyList;
};

// The program's notifier.
extern TNotifyer Notifyer;
