// The validator list over fake connections: look-ups, the receipt stamp,
// address checks, sends, and changes of one entry from two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include "ConsensusRecordTest.h"
#include "consensus/ListVal.h"
#include "consensus/WireDateTime.h"
#include "platform/Clock.h"
#include "support/NullClient.h"

namespace {

// Checks the validator list on its own, with fake connections in place of sockets. A test adds
// entries, acts on them by id and reads copies back, while log and error events are collected as
// text. Entries hold their connection only weakly: the test has to keep the shared pointer, and
// letting it go makes the list treat the entry as having no client. The last test changes one
// entry from two threads to show that neither loses the other's work.
class FakeClient : public TNullClient {
public:
    std::atomic<bool> connected{true};
    std::atomic<bool> throwOnConnected{false};
    std::string ip = "1.2.3.4";
    uint16_t port = 5000;
    int32_t sendResult = 0;
    std::vector<TBytes> sent;
    int disconnects = 0;

    int32_t SendMessage(TByteView AData) override {
        // The bytes are copied because a view does not own them and the caller may free them after
        // the call.
        sent.emplace_back(AData.begin(), AData.end());
        return sendResult;
    }
    std::string GetIP() const override { return ip; }
    uint16_t GetPort() const override { return port; }
    void Disconnect(bool) override { ++disconnects; }
    bool Connected() const override {
        if (throwOnConnected) throw std::runtime_error("socket gone");
        return connected;
    }
};

// The client is not kept alive by the entry. The address equals the fake's default one, so
// CheckAddr finds a difference only where a test changes the fake.
TValidator Entry(uint64_t id, std::shared_ptr<IClient> client = nullptr) {
    TValidator v;
    v.ValInf.ID = id;
    v.ValInf.NetAddr = TNetAddr::FromString("1.2.3.4:5000");
    v.Client = client;
    return v;
}

// The handlers keep a pointer to this object, so it has to stay in place for as long as the list
// may raise events.
struct Captured {
    std::vector<std::string> logs, errors;
    void Attach(TListVal& list) {
        list.SetOnLog([this](const void*, const std::string& proc, const std::string& msg) {
            EXPECT_EQ(proc, "TListVal.SendDataToID");
            logs.push_back(msg);
        });
        list.SetOnError([this](const void*, const std::string& proc, const std::exception& e) {
            errors.push_back(proc + " " + e.what());
        });
    }
};

TEST(ListVal, AddAndLookups) {
    TListVal list(1);
    // Id 0 stands for no validator and is never stored.
    EXPECT_EQ(list.Add(Entry(0)), -1);
    EXPECT_EQ(list.Count(), 0);
    TValidator first = Entry(5), second = Entry(5);
    second.Enable = true;
    // Duplicates are judged by the whole record and not by the id, so two entries can share id 5.
    // Look-ups by id then give the first of them.
    EXPECT_EQ(list.Add(first), 0);
    EXPECT_EQ(list.Add(first), -1);  // identical
    EXPECT_EQ(list.Add(second), 1);  // same id, other record: stored
    EXPECT_EQ(list.IndexOfID(5), 0);
    EXPECT_FALSE(list.ValidatorOfID(5).Enable);
    EXPECT_EQ(list.IndexOfID(0), -1);
    EXPECT_EQ(list.IndexOfID(6), -1);
    EXPECT_TRUE(list.ValidatorOfID(6).IsEmpty());
    EXPECT_TRUE(list.PbKOfID(6).IsEmpty());
    // An index past either end gives an empty entry instead of an exception.
    EXPECT_TRUE(list.GetItem(2).IsEmpty());
    EXPECT_TRUE(list.GetItem(-1).IsEmpty());

    TValidator keyed = Entry(8);
    keyed.PbK = TestPubKey(0);
    list.Add(keyed);
    EXPECT_EQ(list.PbKOfID(8), TestPubKey(0));

    // Update replaces the first entry of the id only; absent ids add nothing.
    TValidator changed = Entry(5);
    changed.Orator = true;
    EXPECT_EQ(list.Update(changed), 0);
    EXPECT_TRUE(list.GetItem(0).Orator);
    EXPECT_FALSE(list.GetItem(1).Orator);
    EXPECT_EQ(list.Update(Entry(9)), -1);
    EXPECT_EQ(list.Update(Entry(0)), -1);
    EXPECT_EQ(list.Count(), 3);
    // Index 3 equals the count. SetItem does not append, so the entry is dropped; index 2 then
    // replaces id 8.
    list.SetItem(3, Entry(10));
    EXPECT_EQ(list.Count(), 3);
    list.SetItem(2, Entry(10));
    EXPECT_EQ(list.IndexOfID(10), 2);
    // The online count is a stored number. It reads 2 although no entry here is on line, so
    // whoever changes the marks has to set it.
    list.SetCountOnline(2);
    EXPECT_EQ(list.CountOnline(), 2);
}

TEST(ListVal, ReceiptStampAndClear) {
    // The clock stands still, so the stamp can be compared exactly with a WireNow taken later.
    platform::ManualClock clock(platform::UnixMillisFromUtc({2024, 5, 6, 12, 0, 0, 0}));
    TListVal list(1);
    auto client = std::make_shared<FakeClient>();
    list.Add(Entry(5, client));
    // Neither an absent id nor 0 may mark the entry that is there.
    list.CheckTimeReceive(6);
    list.CheckTimeReceive(0);
    EXPECT_FALSE(list.GetItem(0).Online);
    list.CheckTimeReceive(5);
    EXPECT_TRUE(list.GetItem(0).Online);
    EXPECT_EQ(list.GetItem(0).CheckOnlineTime, WireNow());
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Clear forgets the entries but does not close their connections; that is left to the owner of
    // the client.
    EXPECT_EQ(client->disconnects, 0);
    EXPECT_EQ(client.use_count(), 1);
}

TEST(ListVal, SendDataToID) {
    TListVal list(1);
    Captured seen;
    seen.Attach(list);
    auto up = std::make_shared<FakeClient>();
    up->sendResult = 42;
    auto down = std::make_shared<FakeClient>();
    down->connected = false;
    auto gone = std::make_shared<FakeClient>();
    list.Add(Entry(5, up));
    list.Add(Entry(6, down));
    list.Add(Entry(7));
    list.Add(Entry(8, gone));
    // The last owner lets go after the entry was added. Id 8 must then behave just like id 7,
    // which never had a client.
    gone.reset();
    const TBytes data = Bytes({1, 2, 3});

    struct Case {
        uint64_t id;
        int32_t result;
        std::vector<std::string> logs;
    };
    // The cases follow the order of the checks: id 0, id not listed, no client, not connected, and
    // at last the send. The first check that fails ends the call with -1 and one log line. A send
    // logs twice, before and after, with the id padded to four digits and the length of 3 followed
    // by b.
    const Case cases[] = {
        {0, -1, {"[0]Client ID = 0"}},
        {9, -1, {"[1]Client IndexOfID(9) < 0"}},
        {7, -1, {"[5]Validator.Client = nil"}},
        {8, -1, {"[5]Validator.Client = nil"}},
        {6, -1, {"[21]Client[0006] NOT Connected"}},
        {5, 42,
         {"Client[0005] NetAddr: 1.2.3.4:5000 Length(AData): 3b", "OK Client[0005] Length(AData): 3b"}},
    };
    for (const auto& c : cases) {
        seen.logs.clear();
        EXPECT_EQ(list.SendDataToID(c.id, data), c.result) << c.id;
        EXPECT_EQ(seen.logs, c.logs) << c.id;
    }
    EXPECT_TRUE(down->sent.empty());
    ASSERT_EQ(up->sent.size(), 1u);
    EXPECT_EQ(up->sent[0], data);

    // A failed send gives its result back as it is.
    up->sendResult = -10;
    seen.logs.clear();
    EXPECT_EQ(list.SendDataToID(5, data), -10);
    EXPECT_EQ(seen.logs.back(), "--- Client[0005] Length(AData): 3b");

    // A connection that fails when asked counts as not connected, reported.
    up->throwOnConnected = true;
    seen.logs.clear();
    EXPECT_EQ(list.SendDataToID(5, data), -1);
    EXPECT_EQ(seen.logs, std::vector<std::string>{"[21]Client[0005] NOT Connected"});
    ASSERT_EQ(seen.errors.size(), 1u);
    // The list puts its own context in front and keeps the original text after a line break, so
    // the cause is not lost.
    EXPECT_EQ(seen.errors[0],
              "TListVal.SendDataToID [17]Validator.Client.Connected: Client[0005] Length(AData): 3b "
              "IndexOfID: 0\r\nsocket gone");
    // Two earlier calls reached the client. The one that threw stopped before the send and added
    // no third.
    EXPECT_EQ(up->sent.size(), 2u);
}

TEST(ListVal, EventsRaisedWithTheListFree) {
    TListVal list(1);
    list.Add(Entry(5));
    bool answered = false;
    list.SetOnLog([&](const void*, const std::string&, const std::string&) {
        // Another thread uses the list while the event runs.
        auto other = std::async(std::launch::async, [&] { return list.ValidatorOfID(5).ValInf.ID; });
        answered = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready && other.get() == 5;
    });
    // Entry 5 has no client, so the call ends at its log line, which is enough to run the handler.
    list.SendDataToID(5, Bytes({1}));
    EXPECT_TRUE(answered);
}

TEST(ListVal, CheckAddrSetsTheDiallingAddressOfConnectedEntries) {
    TListVal list(1);
    auto same = std::make_shared<FakeClient>();
    auto moved = std::make_shared<FakeClient>();
    moved->ip = "5.6.7.8";
    moved->port = 6000;
    auto down = std::make_shared<FakeClient>();
    down->ip = "9.9.9.9";
    down->connected = false;
    list.Add(Entry(5, same));
    list.Add(Entry(6, moved));
    list.Add(Entry(7, down));
    list.Add(Entry(8));
    // The result counts all four entries, including those without a usable connection.
    EXPECT_EQ(list.CheckAddr(), 4);
    // Each entry: the address it is dialled at now; the received record is
    // never touched.
    const char* const dial[] = {"1.2.3.4:5000", "5.6.7.8:6000", "", ""};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TValidator v = list.GetItem(i);
        EXPECT_EQ(v.ValInf, Entry(v.ValInf.ID).ValInf);
        EXPECT_EQ(v.DialAddr.IsEmpty() ? "" : v.DialAddr.ToString(), dial[i]);
    }
}

TEST(ListVal, ReceiptStampRacingAConnectionChangeKeepsBoth) {
    TListVal list(1);
    list.Add(Entry(5));
    auto client = std::make_shared<FakeClient>();
    constexpr int Rounds = 2000;
    // The two threads write different fields of one entry. If either took a copy and put the whole
    // record back, it could undo what the other had just written.
    std::thread stamper([&] {
        for (int i = 0; i < Rounds; ++i) list.CheckTimeReceive(5);
    });
    std::thread connector([&] {
        for (int i = 0; i < Rounds; ++i) {
            list.ChangeOfID(5, [&](TValidator& v) { v.Client.reset(); });
            // Every round ends with the client set, so the final state is the same however the
            // threads interleave.
            list.ChangeOfID(5, [&](TValidator& v) { v.Client = client; });
        }
    });
    stamper.join();
    connector.join();
    const TValidator v = list.ValidatorOfID(5);
    EXPECT_TRUE(v.Online);
    EXPECT_EQ(v.Client.lock(), client);
    // For an absent id the change is not called at all and the result is false.
    EXPECT_FALSE(list.ChangeOfID(6, [](TValidator&) { ADD_FAILURE(); }));
}

}  // namespace
