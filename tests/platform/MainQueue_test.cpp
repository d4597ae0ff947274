/*
 * Checks the queue that carries procedures from other threads to the main thread, here the thread
 * running the tests. Workers post, and the test calls RunPending to run what has arrived; a call
 * made on the main thread itself runs at once. The queue is one shared instance, so the fixture
 * empties it around each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/MainQueue.h"

namespace {

using namespace std::chrono_literals;

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override { queue.RunPending(); }
    void TearDown() override {
        // Handlers set by a test capture its local variables, so none may outlive it.
        queue.SetExceptionHandler(nullptr);
        queue.RunPending();
    }
    platform::MainQueue& queue = platform::MainQueue::Instance();
};

TEST_F(MainQueueTest, PostedProceduresRunOnMainThreadInOrder) {
    EXPECT_TRUE(queue.IsMainThread());
    std::vector<int> order;
    std::vector<bool> onMain;
    std::thread worker([&] {
        EXPECT_FALSE(queue.IsMainThread());
        for (int i = 0; i < 5; ++i)
            queue.Post([&, i] {
                order.push_back(i);
                onMain.push_back(queue.IsMainThread());
            });
    });
    worker.join();
    // Posting from a worker only stores the procedures; nothing runs until the main thread serves
    // the queue.
    EXPECT_TRUE(order.empty());
    queue.RunPending();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(onMain, std::vector<bool>(5, true));
}

TEST_F(MainQueueTest, RunOnMainThreadIsImmediate) {
    bool ran = false;
    queue.Run([&] { ran = true; });
    EXPECT_TRUE(ran);
    // A limit of zero still succeeds, because on the main thread there is nothing to wait for.
    EXPECT_TRUE(queue.PostAndWait([&] { ran = false; }, 0ms));
    EXPECT_FALSE(ran);
}

TEST_F(MainQueueTest, PostAndWaitReturnsAfterTheProcedureRan) {
    // Set after PostAndWait has returned, so the loop below uses a 10 ms limit to come back and
    // look at it.
    std::atomic<bool> done{false};
    int value = 0;
    bool result = false;
    std::thread worker([&] {
        result = queue.PostAndWait([&] { value = 42; }, std::chrono::minutes(1));
        done = true;
    });
    while (!done) queue.RunPending(10ms);
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(value, 42);
}

TEST_F(MainQueueTest, PostAndWaitThatTimesOutNeverRuns) {
    bool ran = false;
    bool result = true;
    std::thread worker([&] { result = queue.PostAndWait([&] { ran = true; }, 1ms); });
    worker.join();  // the main thread does not run its queue meanwhile
    EXPECT_FALSE(result);
    // The procedure that timed out must have been withdrawn: serving the queue now may not run it,
    // since its caller has already been told it did not happen.
    queue.RunPending();
    EXPECT_FALSE(ran);
}

TEST_F(MainQueueTest, EscapedExceptionIsShownAndTheQueueGoesOn) {
    std::vector<std::string> shown;
    queue.SetExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            shown.push_back(x.what());
        }
    });
    bool after = false;
    queue.Post([] { throw std::runtime_error("boom"); });
    queue.Post([&] { after = true; });
    queue.RunPending();
    EXPECT_EQ(shown, std::vector<std::string>{"boom"});
    EXPECT_TRUE(after);
}

TEST_F(MainQueueTest, WaitingRunnerWakesForNewWork) {
    bool ran = false;
    std::thread worker([&] { queue.Post([&] { ran = true; }); });
    // A count of zero means nothing ran, so the loop waits again; a post must end the one-minute
    // wait early.
    size_t count = 0;
    while (count == 0) count = queue.RunPending(std::chrono::minutes(1));
    worker.join();
    EXPECT_TRUE(ran);
}

}  // namespace
