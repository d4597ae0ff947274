// A network core on 127.0.0.1 that sends every frame back unchanged, for the
// black-box framing tests:
//   tool_net_echo [UPSTREAM_HOST ...]
// Prints the port it listens on as its first line and runs until its
// standard input ends.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "AppCore/IBaseHandler.h"
#include "net/IClient.h"
#include "net/NetCore.h"

namespace {

struct EchoHandler : IBaseHandler {
    void HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override { From->SendMessage(ABytes); }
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

}  // namespace

int main(int argc, char** argv) {
    TStrings hosts(argv + 1, argv + argc);
    TNetOptions options;
    options.ListenIP = "127.0.0.1";
    auto core = std::make_unique<TNetCore>(std::make_shared<EchoHandler>(), hosts, TStrings{}, options);
    core->Start(0, 0, 0);
    if (core->ServerPort() == 0) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("%u\n", static_cast<unsigned>(core->ServerPort()));
    std::fflush(stdout);
    char buf[256];
    while (::read(0, buf, sizeof buf) > 0) {
    }
    core.reset();
    return 0;
}
