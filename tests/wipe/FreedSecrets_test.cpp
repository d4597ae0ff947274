// Secret text (seed words, passwords) never stays behind in storage the
// program frees. This program replaces operator new and delete, so every
// block freed through them can be searched for a watched text.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "handler/HandlerFakes.h"
#include "platform/Wipe.h"
#include "ui/ConsolePrinter.h"
#include "ui/UIFixture.h"
#include "wallet/WalletTypes.h"

namespace {

// The watched text, in storage that never goes (other threads may still be
// searching with it when a watch ends); gWatched is null while none is on.
char gWatchedText[512];
std::atomic<const char*> gWatched{nullptr};
std::atomic<size_t> gWatchedSize{0};
std::atomic<int> gFoundInFreed{0};

// Out of line, so a debugger can stop where a copy is freed.
[[gnu::noinline]] void FoundInFreed() noexcept { ++gFoundInFreed; }

void SearchFreed(void* APointer) noexcept {
    const char* watched = gWatched.load();
    if (!APointer || !watched) return;
    const size_t size = malloc_usable_size(APointer);
    if (::memmem(APointer, size, watched, gWatchedSize.load())) FoundInFreed();
}

// Counts, for its lifetime, the freed blocks that hold AText.
class FreedWatch {
public:
    explicit FreedWatch(std::string_view AText) {
        EXPECT_LE(AText.size(), sizeof gWatchedText);
        AText = AText.substr(0, sizeof gWatchedText);
        std::memcpy(gWatchedText, AText.data(), AText.size());
        gFoundInFreed = 0;
        gWatchedSize = AText.size();
        gWatched = gWatchedText;
    }
    ~FreedWatch() { gWatched = nullptr; }
    FreedWatch(const FreedWatch&) = delete;
    FreedWatch& operator=(const FreedWatch&) = delete;
    int Found() const { return gFoundInFreed.load(); }
};

}  // namespace

void* operator new(size_t ASize) {
    if (void* p = std::malloc(ASize ? ASize : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* APointer) noexcept {
    SearchFreed(APointer);
    std::free(APointer);
}
void operator delete(void* APointer, size_t) noexcept {
    SearchFreed(APointer);
    std::free(APointer);
}

namespace {

TEST(Wipe, TextsAreZeroedOverTheirWholeBuffer) {
    // A text shrunk after holding a longer secret: the old tail goes too.
    std::string text = "a secret much longer than the small-string buffer";
    text.resize(3);
    const char* storage = text.data();
    const size_t capacity = text.capacity();
    platform::WipeText(text);
    EXPECT_TRUE(text.empty());
    ASSERT_EQ(text.data(), storage);
    for (size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], 0) << i;

    // A moved-from short text keeps its characters in its own buffer.
    platform::TWipedText small(std::string("pw1"));
    const char* inside = small.Text.data();
    platform::TWipedText taken(std::move(small));
    EXPECT_EQ(taken.Text, "pw1");
    EXPECT_EQ(std::string_view(inside, 3), std::string_view("\0\0\0", 3));
}

TEST(FreedSecrets, ABufferThatGrowsAndDropsLinesLeavesNoCopy) {
    const std::string line = "a line that holds a password\n";
    FreedWatch watch("holds a password");
    std::string buffer;
    for (int i = 0; i < 50; ++i) platform::WipingAppend(buffer, line);
    platform::WipingErase(buffer, line.size());
    EXPECT_EQ(buffer.size(), 49 * line.size());
    // The erased tail, read back through the text, is zero.
    buffer.resize(buffer.size() + line.size());
    EXPECT_EQ(buffer.substr(49 * line.size()), std::string(line.size(), '\0'));
    platform::WipeText(buffer);
    EXPECT_EQ(watch.Found(), 0);
}

TEST(FreedSecrets, AWalletsWordsLeaveNoCopy) {
    const TWallet wallet = TWallet::Create();
    const std::string words = wallet.GetWords();
    ASSERT_GT(words.size(), 47u * 3);
    FreedWatch watch(std::string_view(words).substr(0, 40));
    std::string again = wallet.GetWords();
    EXPECT_EQ(again, words);
    platform::WipeText(again);
    EXPECT_EQ(watch.Found(), 0);
}

TEST(FreedSecrets, APrintedLineLeavesNoCopy) {
    const std::string line = "System: Your 47 words. Please Save him. abandon ability able about above absent";
    platform::MainQueue queue;
    size_t written = 0;
    TConsoleColorState color(true, [&](std::string_view bytes) { written += bytes.size(); });
    const TConsolePrinter print(queue, [] { return platform::DateTime{}; }, color);
    const std::string words = line.substr(20);
    {
        FreedWatch watch(words);
        // Printed on this thread at once, or on the queue's thread.
        print(line, tcDefault);
        queue.RunPending();
        EXPECT_EQ(watch.Found(), 0);
    }
    EXPECT_GT(written, line.size());
}

// A wallet the console made shows its words once the network accepts it;
// the noted registration and the shown line leave no copy behind.
class Registration : public handler_test::HandlerTest {};

TEST_F(Registration, TheShownWordsLeaveNoCopy) {
    NodeState = TNodeState::FullNode;
    const THash address = THash::FromBytes(TBytes(32, 7));
    const std::string words = " abandon ability able about above absent absorb abstract absurd abuse";
    {
        FreedWatch watch(words);
        handler->NoteRegistration(address, std::string(words));
        chain.accounts[address.ToString()] = 4;
        Receive(mainConn, CMD_RESPONSE_NEW_CC, TBytes{1});
        EXPECT_EQ(watch.Found(), 0);
    }
    EXPECT_TRUE(ui.Shown("System: Your 47 words. Please Save him." + words));
}

// The console reader takes a line with a password to the handler and
// leaves no copy of it in what it frees.
struct ConsoleInput : UIFixture {
    void TypePassword(const std::string& APassword) {
        Write("createwallet -p " + APassword + "\r\nquit\n");
        {
            FreedWatch watch(APassword);
            ui.DoRun();
            EXPECT_EQ(watch.Found(), 0);
        }
        const auto calls = handler->Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), HandlerCall{0, {"p", APassword}}), calls.end());
    }
};

TEST_F(ConsoleInput, ALongPasswordLeavesNoCopy) { TypePassword("Long-Secret-Password-Of-The-Node"); }

TEST_F(ConsoleInput, AShortPasswordLeavesNoCopy) { TypePassword("Pw1-short"); }

}  // namespace
