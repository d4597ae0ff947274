/*
 * Keeps a list of subscriptions and calls those that match an event. On the main thread DoEvent
 * runs the callbacks directly; from other threads it posts one queue entry per subscription.
 * Copies of an entry share one Active flag, so removing a subscription also silences copies
 * already queued.
 */
#include "AppCore/Notifyer.h"

#include <exception>
#include <string>

#include "AppCore/Logs.h"
#include "AppCore/Types.h"
#include "platform/MainQueue.h"

TNotifyer Notifyer;

TSubscribeToken NewSubscribeToken(TBytes bytes) { return std::make_shared<const TBytes>(std::move(bytes)); }

TNotifyer::~TNotifyer() { Clear(); }

void TNotifyer::Subscribe(TCallBack ACallBack, TEvents ATypeEvent, const TSubscribeToken& ASubscribeToken) {
    try {
        std::lock_guard lock(CS);
        NotifyList.push_back(TNotifyData{ATypeEvent, std::make_shared<const TCallBack>(std::move(ACallBack)),
                                         ASubscribeToken, std::make_shared<std::atomic<bool>>(true)});
    } catch (const std::exception& e) {
        AppCoreLog.DoError("TNotifyer.Subscribe", std::string(" ERROR ") + e.what());
    }
}

void TNotifyer::UnSubscribe(const TSubscribeToken& ASubscribeToken) {
    // Without this test a null token would match every subscription made with a null one. Those
    // can only be removed by Clear.
    if (!ASubscribeToken) return;
    std::lock_guard lock(CS);
    std::erase_if(NotifyList, [&](const TNotifyData& d) {
        if (d.SubscribeToken.get() != ASubscribeToken.get()) return false;
        d.Active->store(false);
        return true;
    });
}

void TNotifyer::Clear() {
    std::lock_guard lock(CS);
    for (auto& d : NotifyList) d.Active->store(false);
    NotifyList.clear();
}

void TNotifyer::Deliver(const TNotifyData& entry, const TBytes& data) {
    // Tested at delivery time, so a callback can still cancel a later one in the same walk.
    if (!entry.Active->load()) return;
    try {
        (*entry.CallBack)(data);
    } catch (const std::exception& e) {
        AppCoreLog.DoError("TNotifyer.DoEvent", std::string(" ERROR ") + e.what());
    } catch (...) {
        AppCoreLog.DoError("TNotifyer.DoEvent", " ERROR unknown exception");
    }
}

void TNotifyer::DoEvent(TEvents AEvent, TByteView AData) {
    try {
        auto& queue = platform::MainQueue::Instance();
        std::lock_guard lock(CS);
        if (queue.IsMainThread()) {
            // Callbacks may subscribe or unsubscribe while the walk runs (the lock
            // is re-entrant): the walk visits the subscriptions it started with.
            std::vector<TNotifyData> matched;
            for (const auto& d : NotifyList)
                if (d.TypeEvent == AEvent) matched.push_back(d);
            const TBytes data(AData.begin(), AData.end());
            for (const auto& d : matched) Deliver(d, data);
            return;
        }
        // AData is only a view and may be gone when the queue runs, so the bytes are copied once,
        // at the first match, and shared by all the posted deliveries.
        std::shared_ptr<const TBytes> data;
        for (const auto& d : NotifyList) {
            if (d.TypeEvent != AEvent) continue;
            if (!data) data = std::make_shared<const TBytes>(AData.begin(), AData.end());
            queue.Post([d, data] { Deliver(d, *data); });
        }
    } catch (const std::exception& e) {
        AppCoreLog.DoError("TNotifyer.DoEvent", std::string(" ERROR ") + e.what());
    }
}

void ChangeConnected(bool AValue) {
    platform::MainQueue::Instance().Run([AValue] {
        // Set before the event goes out, so that subscribers called from here already read the new
        // value.
        MainConnected = AValue;
        if (AValue) {
            const uint8_t bytes[2] = {10, 10};
            Notifyer.DoEvent(TEvents::nOnMainConnect, bytes);
        } else {
            const uint8_t bytes[2] = {11, 11};
            Notifyer.DoEvent(TEvents::nOnMainDisconnect, bytes);
        }
    });
}
