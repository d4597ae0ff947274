/*
 * Checks how events travel from the thread that raises them to their subscribers. An event raised
 * on a worker waits in the main queue until RunPending, while one raised on the main thread is
 * delivered before DoEvent returns. Subscriptions are tied to tokens, which are compared by
 * identity and not by content. The queue is shared by the whole process, so the fixture empties it
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "AppCore/Logs.h"
#include "AppCore/Notifyer.h"
#include "AppCore/Types.h"
#include "platform/MainQueue.h"
#include "support/TempFolder.h"

namespace {

// The defaulted comparison lets whole delivery lists be compared, so order, data and thread are
// checked at once.
struct Delivery {
    std::string who;
    TBytes data;
    bool onMain;
    bool operator==(const Delivery&) const = default;
};

class NotifyerTest : public ::testing::Test {
protected:
    void SetUp() override { queue.RunPending(); }
    void TearDown() override {
        // Subscriptions go first, so that events still queued find nobody to call when the queue
        // is emptied.
        notifyer.Clear();
        queue.RunPending();
    }
    // The callback holds a pointer to the fixture and must not outlive it. It appends to the list
    // without a lock, which relies on delivery on the main thread.
    TNotifyer::TCallBack Recorder(std::string who) {
        return [this, who](const TBytes& data) { got.push_back({who, data, queue.IsMainThread()}); };
    }
    platform::MainQueue& queue = platform::MainQueue::Instance();
    TNotifyer notifyer;
    std::vector<Delivery> got;
};

TEST_F(NotifyerTest, WorkerEventsArriveOnMainThreadInOrder) {
    const auto ta = NewSubscribeToken(), tb = NewSubscribeToken();
    notifyer.Subscribe(Recorder("A"), TEvents::nOnAcceptCC, ta);
    notifyer.Subscribe(Recorder("B"), TEvents::nOnAcceptCC, tb);
    notifyer.Subscribe(Recorder("other"), TEvents::nOnAcceptTransfers, tb);
    std::thread worker([&] {
        for (uint8_t i = 1; i <= 3; ++i) notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{i, i});
    });
    // Joining before the queue runs works because DoEvent doesn't wait for delivery on a worker;
    // if it did, this would hang.
    worker.join();
    EXPECT_TRUE(got.empty());  // nothing runs until the main thread runs its queue
    queue.RunPending();
    // Deliveries go event by event, and within an event in the order of subscription.
    const std::vector<Delivery> want = {
        {"A", {1, 1}, true}, {"B", {1, 1}, true}, {"A", {2, 2}, true},
        {"B", {2, 2}, true}, {"A", {3, 3}, true}, {"B", {3, 3}, true},
    };
    EXPECT_EQ(got, want);
}

TEST_F(NotifyerTest, MainThreadEventRunsBeforeDoEventReturns) {
    const auto t = NewSubscribeToken();
    notifyer.Subscribe(Recorder("A"), TEvents::nOnMainConnect, t);
    notifyer.Subscribe(Recorder("A"), TEvents::nOnMainConnect, t);  // twice: two deliveries
    notifyer.DoEvent(TEvents::nOnMainConnect, TBytes{10, 10});
    const std::vector<Delivery> want = {{"A", {10, 10}, true}, {"A", {10, 10}, true}};
    EXPECT_EQ(got, want);
    notifyer.DoEvent(TEvents::nOnCheckBlocks);  // nobody subscribed
    EXPECT_EQ(queue.PendingCount(), 0u);
    EXPECT_EQ(got, want);
}

TEST_F(NotifyerTest, TokensCompareByIdentity) {
    const auto t = NewSubscribeToken({1, 2, 3});
    const auto twin = NewSubscribeToken({1, 2, 3});
    notifyer.Subscribe(Recorder("A"), TEvents::nOnAcceptCC, t);
    notifyer.Subscribe(Recorder("A2"), TEvents::nOnMainConnect, t);
    notifyer.Subscribe(Recorder("B"), TEvents::nOnAcceptCC, twin);
    // A third token with equal content removes nothing, so both subscribers still get the next
    // event.
    notifyer.UnSubscribe(NewSubscribeToken({1, 2, 3}));
    notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{7});
    EXPECT_EQ(got.size(), 2u);
    got.clear();
    notifyer.UnSubscribe(t);  // every subscription of t, whatever its event
    notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{7});
    notifyer.DoEvent(TEvents::nOnMainConnect, TBytes{7});
    EXPECT_EQ(got, (std::vector<Delivery>{{"B", {7}, true}}));
}

TEST_F(NotifyerTest, UnsubscribeInsideOwnCallback) {
    const auto t = NewSubscribeToken();
    int calls = 0;
    notifyer.Subscribe(
        [&](const TBytes&) {
            ++calls;
            notifyer.UnSubscribe(t);  // re-entrant: must not block
            // Subscribing from within a callback must work as well; the last event of this test
            // reaches "late".
            notifyer.Subscribe(Recorder("late"), TEvents::nOnAcceptTransfers, NewSubscribeToken());
        },
        TEvents::nOnAcceptCC, t);
    // Two events queued from a worker before the main thread runs either.
    std::thread worker([&] {
        notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{7, 7, 7, 7});
        notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{7, 7, 7, 7});
    });
    worker.join();
    // Both events were queued while the subscription still existed. The second must not reach the
    // callback, so subscriptions have to be looked at on delivery and not just when the event is
    // raised.
    queue.RunPending();
    notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{7, 7, 7, 7});
    EXPECT_EQ(calls, 1);
    notifyer.DoEvent(TEvents::nOnAcceptTransfers, TBytes{8});
    EXPECT_EQ(got, (std::vector<Delivery>{{"late", {8}, true}}));
}

TEST_F(NotifyerTest, FailingCallbackIsLoggedAndOthersStillRun) {
    const TempFolder tmp;
    const LogCapture log(AppCoreLog, tmp.path);
    notifyer.Subscribe([](const TBytes&) { throw std::runtime_error("bad callback"); }, TEvents::nOnAcceptCC,
                       NewSubscribeToken());
    notifyer.Subscribe(Recorder("B"), TEvents::nOnAcceptCC, NewSubscribeToken());
    // The failure is provoked on both paths, first directly on the main thread and then through
    // the queue.
    notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{1});
    std::thread([&] { notifyer.DoEvent(TEvents::nOnAcceptCC, TBytes{2}); }).join();
    queue.RunPending();
    EXPECT_EQ(got, (std::vector<Delivery>{{"B", {1}, true}, {"B", {2}, true}}));
    // Two spaces follow "Error:" because the text in front of " ERROR " is empty.
    const std::string line = "][TNotifyer.DoEvent][lsError][Error:  ERROR bad callback]\r\n";
    const std::string all = log.Text();
    const size_t first = all.find(line);
    ASSERT_NE(first, std::string::npos) << all;
    EXPECT_NE(all.find(line, first + 1), std::string::npos) << all;
}

TEST_F(NotifyerTest, ChangeConnectedSetsFlagThenRaises) {
    std::vector<std::pair<bool, TBytes>> seen;
    // The flag is read inside the callback, which shows that it was set before the event went out.
    auto record = [&](const TBytes& d) { seen.push_back({MainConnected.load(), d}); };
    const auto t = NewSubscribeToken();
    // ChangeConnected raises its events on the global Notifyer, so the fixture's own object can't
    // be used here.
    Notifyer.Subscribe(record, TEvents::nOnMainConnect, t);
    Notifyer.Subscribe(record, TEvents::nOnMainDisconnect, t);
    MainConnected = false;
    std::thread([] {
        // Setting the same state twice raises the event twice; repeats are not filtered.
        ChangeConnected(true);
        ChangeConnected(true);
    }).join();
    EXPECT_FALSE(MainConnected);  // the change itself runs on the main thread
    queue.RunPending();
    ChangeConnected(false);  // on the main thread: at once
    // The global Notifyer outlives this test, and the callback refers to local variables, so it
    // must be removed before they go.
    Notifyer.UnSubscribe(t);
    const std::vector<std::pair<bool, TBytes>> want = {{true, {10, 10}}, {true, {10, 10}}, {false, {11, 11}}};
    EXPECT_EQ(seen, want);
    EXPECT_FALSE(MainConnected);
}

}  // namespace
