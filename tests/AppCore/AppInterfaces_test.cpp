/*
 * Checks that ReleaseAppInterfaces lets go of the core while the handler is still set, by having a
 * small test core look at GlobalHandler in its destructor.
 */
#include "AppCore/AppInterfaces.h"

#include <gtest/gtest.h>

#include "support/NullHandler.h"

namespace {

// Notes, when destroyed, whether the handler was still referenced.
struct ProbeCore : IAppCore {
    bool* sawHandler;
    explicit ProbeCore(bool* saw) : sawHandler(saw) {}
    ~ProbeCore() override { *sawHandler = GlobalHandler.load() != nullptr; }
    void DoRun() override {}
    void Terminate() override {}
    std::shared_ptr<IBaseHandler> GetHandler() override { return GlobalHandler.load(); }
};

TEST(AppInterfaces, ReleaseDropsCoreBeforeHandler) {
    // Starts false, so a true value later shows both that the destructor ran and that the handler
    // was still there.
    bool sawHandler = false;
    GlobalHandler.store(std::make_shared<TNullHandler>());
    AppCore.store(std::make_shared<ProbeCore>(&sawHandler));
    ReleaseAppInterfaces();
    EXPECT_TRUE(sawHandler);
    EXPECT_EQ(AppCore.load(), nullptr);
    EXPECT_EQ(GlobalHandler.load(), nullptr);
}

}  // namespace
