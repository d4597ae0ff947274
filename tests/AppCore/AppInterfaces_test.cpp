#include "AppCore/AppInterfaces.h"

#include <gtest/gtest.h>

namespace {

struct NullHandler : IBaseHandler {
    void HandleReceiveTCPData(const std::shared_ptr<IClient>&, TBytes) override {}
    void HandleReceiveHTTPData(const std::shared_ptr<IClient>&, TBytes) override {}
    void HandleCommand(uint8_t, const TStrings&) override {}
    void HandleGUICommand(uint8_t, const TStrings&, TCallBack) override {}
    void HandleWebDataControl(uint8_t, const TStrings&, TCallBack) override {}
    void HandleConnectClient(const std::string&) override {}
    void HandleDisconnectClient(const std::string&) override {}
    bool CheckLocalHost() override { return false; }
    bool DoSendStartPacket() override { return false; }
    bool GetisTerminated() override { return false; }
};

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
    bool sawHandler = false;
    GlobalHandler.store(std::make_shared<NullHandler>());
    AppCore.store(std::make_shared<ProbeCore>(&sawHandler));
    ReleaseAppInterfaces();
    EXPECT_TRUE(sawHandler);
    EXPECT_EQ(AppCore.load(), nullptr);
    EXPECT_EQ(GlobalHandler.load(), nullptr);
}

}  // namespace
