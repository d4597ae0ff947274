// The engine's console lines, title and status events.
#include "AppCore/Meta.h"
#include "AppCore/Notifyer.h"
#include "EngineFakes.h"
#include "platform/Console.h"

namespace {
// Checks what the engine shows to the outside: the colour, prefix and text of its console lines,
// the window title, and the events it raises for a status. The tests move a manual clock, the fake
// chain and the engine's own setters, then look at what the fake console or a subscriber received.
// Lines pass through a queue, so a test calls PrintQueued before it looks at them. The title is
// set at once and needs no such call.
class EngineLines : public EngineTest {};
}  // namespace

// The rows fix which word wins and how it is matched. "Disconnect OK" is an error although it
// holds OK, "NOTE" stays default although it begins with NOT, and lower-case "ok" does not count
// as success.
TEST_F(EngineLines, DefaultColourComesFromTheWordsErrorsFirst) {
    const struct {
        const char* text;
        uint8_t color;
    } rows[] = {
        {"Disconnect OK", tcError},  {"an ERROR here", tcError},   {"is NOT ready", tcError}, {"has NO link", tcError},
        {"wow!!!", tcError},         {" --- end", tcError},        {"Check sign OK", tcSuccesful},
        {" +++ up", tcSuccesful},    {"SetOrator: x", tcAlert},    {"START now", tcAlert},    {"STOP", tcAlert},
        {"plain text", tcDefault},   {"NOTE", tcDefault},          {"ok in lower case", tcDefault},
    };
    for (const auto& row : rows) EXPECT_EQ(TConsensusCore2::ColorOfText(row.text, tcDefault), row.color) << row.text;
    // A colour given explicitly is kept whatever the text says.
    EXPECT_EQ(TConsensusCore2::ColorOfText("ERROR", tcSuccesful), tcSuccesful);
}

TEST_F(EngineLines, LineShowsTimeAndIterationOfPrinting) {
    TConsensusCore2& e = Engine();
    e.SetIDIteration(10);
    e.Msg("queued in 10", tcAlert);
    // The iteration moves on between queuing and printing. The line shows 11, so its prefix is
    // made when it is printed and not when Msg is called.
    e.SetIDIteration(11);
    // One-digit minutes, seconds and milliseconds show the zero padding: 9:5:3 and 7 ms print as
    // 09:05:03.007.
    clock.Set(platform::UnixMillisFromLocal({2025, 6, 15, 9, 5, 3, 7}));
    PrintQueued();
    ASSERT_EQ(console->lines.size(), 1u);
    EXPECT_EQ(console->lines[0].text, " [09:05:03.007][11]queued in 10");
    EXPECT_EQ(console->lines[0].color, tcAlert);
}

TEST_F(EngineLines, QueuedLineOutlivesTheEngine) {
    Engine().SetIDIteration(3);
    Engine().Msg("last words\r\n", tcDefault);
    // The engine goes while its line still waits. Printing must not reach back into it, and the
    // line must still show iteration 3.
    engine.reset();
    PrintQueued();
    ASSERT_EQ(console->lines.size(), 1u);
    // The search starts at the bracket that closes the time, because this test does not set the
    // clock. The line break given to Msg is kept.
    EXPECT_NE(console->lines[0].text.find("][3]last words\r\n"), std::string::npos);
}

TEST_F(EngineLines, UpTimeCountsDaysThenTheTimeOfDay) {
    TConsensusCore2& e = Engine();
    const struct {
        int64_t after;
        const char* text;
    } rows[] = {
        {0, "0 00:00:00"},
        {3600'000, "0 01:00:00"},
        {25 * 3600'000, "1 01:00:00"},
        {((3 * 24 + 5) * 3600 + 12 * 60 + 33) * int64_t{1000}, "3 05:12:33"},
    };
    for (const auto& row : rows) {
        // Each row sets the clock anew from Start, so the rows do not add up. In the last one 77
        // hours, 12 minutes and 33 seconds become 3 days and 05:12:33.
        clock.Set(Start + row.after);
        EXPECT_EQ(e.UpTime(), row.text);
    }
}

TEST_F(EngineLines, TitleShowsTheEngineState) {
    TConsensusCore2& e = Engine();
    config.FTypeNet = TNET::LABNET;
    clock.Set(Start + 3600'000);
    e.SetConsoleHeader();
    // With no orator the last field is id 0 padded to four digits, and the API and Trx parts are
    // left out altogether.
    EXPECT_EQ(console->title, " | Node v" + GetVersion() + "S LABNET [ID: 5] [UpTime: 0 01:00:00] [CntBlock: 100] [V: -] [0000]");
    EXPECT_EQ(console->titleMode, 1);

    // Inside an iteration with this node enabled, an orator with id 7 and
    // pending transactions; the API switch on.
    ActivateAsDefaultOrator();
    config.FServer = true;
    chain->cacheCount = 4;
    e.SetIDIteration(2);
    TArrayOfUInt64 enabled;
    enabled.Add(Self);
    e.SetIDList(TIDList::Enable, enabled);
    const TNodeInf seven = e.Validators().ValidatorOfID(7).ValInf;
    e.SetOratorInf(seven);
    const std::string title = e.ConsoleHeaderText();
    EXPECT_NE(title.find(" [API] [CntBlock: 100] [V: 0*] [0007][Trx: 4]"), std::string::npos) << title;
    // When this node is itself the orator, the word ORATOR takes the place of the padded id.
    e.SetOratorInf(e.OwnNodeInfo());
    EXPECT_NE(e.ConsoleHeaderText().find("] [ORATOR][Trx: 4]"), std::string::npos);
}

TEST_F(EngineLines, StatusRaisesOneEventOfEightEqualBytes) {
    struct Seen {
        TEvents event;
        TBytes data;
    };
    std::vector<Seen> seen;
    const TSubscribeToken token = NewSubscribeToken();
    // The handlers hold a reference to the local vector, so they must be unsubscribed before it
    // goes. One token covers all three subscriptions. The event is captured by value because the
    // loop variable changes.
    for (TEvents ev : {TEvents::nOnConsensusDisable, TEvents::nOnConsensusWait, TEvents::nOnConsensusEnable})
        Notifyer.Subscribe([&seen, ev](const TBytes& d) { seen.push_back({ev, d}); }, ev, token);
    const struct {
        uint8_t status;
        TEvents event;
        uint8_t byte;
    } rows[] = {{1, TEvents::nOnConsensusDisable, 4}, {2, TEvents::nOnConsensusWait, 5}, {3, TEvents::nOnConsensusEnable, 6}};
    for (const auto& row : rows) {
        seen.clear();
        Engine().DoConsensusStatus(row.status);
        PrintQueued();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, row.event);
        EXPECT_EQ(seen[0].data, TBytes(8, row.byte));
    }
    seen.clear();
    // Only 1, 2 and 3 have an event. Values on both sides of that range raise nothing, even after
    // the queue has run.
    for (uint8_t other : {0, 4, 255}) Engine().DoConsensusStatus(other);
    PrintQueued();
    EXPECT_TRUE(seen.empty());
    Notifyer.UnSubscribe(token);
}

TEST_F(EngineLines, FailedCacheReadsPrintTheirError) {
    struct ThrowingChain : FakeChain {
        TBytes GetAllCacheTrx() override { throw std::runtime_error("disk gone"); }
        int32_t GetAllCacheTrxCount() override { throw std::runtime_error("disk gone"); }
    };
    auto failing = std::make_shared<ThrowingChain>();
    // The chain is handed over at construction, so this test makes its own engine. Empty keys do
    // here, since nothing is signed.
    TConsensusCore2 e(TEngineParts{net, failing, wallet, console, handler}, config, TPrivKey{}, TPubKey2{});
    EXPECT_TRUE(e.GetAllCacheTrx().empty());
    // The exception stays inside the engine. A count of -1 tells a failed read from an empty
    // cache, which would be 0.
    EXPECT_EQ(e.GetAllCacheTrxCount(), -1);
    PrintQueued();
    EXPECT_TRUE(console->Printed("   ***   ERROR TConsensusCore.GetAllCacheTrx: disk gone"));
    EXPECT_EQ(console->lines[0].color, tcError);
    // Without a chain the queries give their neutral values.
    TConsensusCore2 bare(TEngineParts{}, config, TPrivKey{}, TPubKey2{});
    EXPECT_EQ(bare.GetLastBlock(), 0u);
    EXPECT_TRUE(bare.GetMainLastblocHash().IsEmpty());
    EXPECT_TRUE(bare.GetQMs().empty());
}
