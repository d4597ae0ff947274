// A network core on 127.0.0.1 that sends every frame back unchanged, for the
// black-box framing tests:
//   tool_net_echo [UPSTREAM_HOST ...]
// Prints the port it listens on as its first line and runs until its
// standard input ends.
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "net/IClient.h"
#include "net/NetCore.h"
#include "support/NullHandler.h"

namespace {

struct EchoHandler : public TNullHandler {
    void HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override { From->SendMessage(ABytes); }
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
