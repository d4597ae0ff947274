/*
 * Keeps one outgoing client's link alive from a thread of its own. The thread function is static
 * and works on copies, so it needs nothing from the TReconnectThread object after the start; the
 * stop token ends its waits early.
 */
#include "net/ReconnectThread.h"

#include <condition_variable>
#include <exception>

#include "AppCore/Logs.h"
#include "net/Client.h"
#include "net/NetLog.h"

namespace {

// Sleeps for `d` unless a stop is requested first; false when stopped.
bool SleepFor(const std::stop_token& stop, std::chrono::milliseconds d) {
    // Nobody notifies this local condition and its predicate stays false, so only the timeout or
    // the stop token ends the wait.
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait_for(lock, stop, d, [] { return false; });
    return !stop.stop_requested();
}

void Log(const std::string& msg) {
    if (LogActive(MyClientsLog)) MyClientsLog.DoAlert("TReconnectThread.Execute", msg);
}

}  // namespace

TReconnectThread::TReconnectThread(std::weak_ptr<TClient> AClient, TClientTimings ATimings)
    : client_(std::move(AClient)), timings_(ATimings) {}

TReconnectThread::~TReconnectThread() { Join(); }

void TReconnectThread::Start() {
    std::lock_guard lock(mu_);
    if (started_) return;
    started_ = true;
    // The jthread passes its own stop token as the first argument, which is what request_stop acts
    // on.
    thread_ = std::jthread(Execute, client_, timings_);
}

void TReconnectThread::RequestStop() {
    std::lock_guard lock(mu_);
    thread_.request_stop();
}

void TReconnectThread::Join() {
    std::jthread t;
    {
        std::lock_guard lock(mu_);
        thread_.request_stop();
        // Moved out under the lock and joined outside it, so RequestStop does not block meanwhile
        // and a second Join finds nothing to join.
        t = std::move(thread_);
    }
    if (!t.joinable()) return;
    if (t.get_id() == std::this_thread::get_id())
        t.detach();  // the client goes on its own thread, which ends at once
    else
        t.join();
}

void TReconnectThread::Execute(std::stop_token AStop, std::weak_ptr<TClient> AClient, TClientTimings ATimings) {
    std::string id, where;
    {
        const auto client = AClient.lock();
        if (!client) return;
        id = std::to_string(client->GetID());
        where = client->TargetIP() + ":" + std::to_string(client->TargetPort());
    }
    Log("ID: " + id + " START IP: " + where);
    using Clock = std::chrono::steady_clock;
    if (SleepFor(AStop, ATimings.FirstPause)) {
        auto checkTime = Clock::now();
        while (!AStop.stop_requested()) {
            {
                const auto client = AClient.lock();
                if (!client || client->DestroyAfterDisc()) {
                    Log("IDNode: " + id + " IP: " + where + " Terminate");
                    break;
                }
                // With the default timings the first action comes about 70 seconds after the
                // start: 10 of first pause, then over 60 here.
                if (Clock::now() - checkTime > ATimings.Interval) {
                    try {
                        if (client->Connected()) {
                            client->CheckConnect();
                        } else if (!client->TryConnect(client->TargetIP(), client->TargetPort(), true)) {
                            Log("IDNode: " + id + " not TryConnect IP: " + where);
                        }
                    } catch (const std::exception& e) {
                        Log("ID: " + id + " ERROR: " + e.what());
                    }
                    // Reset after a failure too, so the next attempt waits a full interval.
                    checkTime = Clock::now();
                }
            }  // the client may be freed here, on this thread
            if (!SleepFor(AStop, ATimings.Poll)) break;
        }
    }
    Log("ID: " + id + " STOP IP: " + where);
}
