// The adapters over the network core.
#include "EngineFakes.h"
#include "consensus/EngineAdapters.h"
#include "net/NetCore.h"

TEST(EngineAdapters, NetworkCoreCallsPassThrough) {
    TNetOptions options;
    options.ListenIP = "127.0.0.1";
    TNetCore core(std::make_shared<FakeHandler>(), {}, {}, options);
    TNetCoreAdapter net(core);
    // No main client yet.
    EXPECT_EQ(net.SendPacket(TBytes{1, 2, 3}), -1);
    net.SendToAllClient(TBytes{19});
    // Port 1 on the loopback refuses: no client.
    EXPECT_EQ(net.ConnectToValidator(7, "127.0.0.1", 1), nullptr);
    // A connection that is not an outgoing client never becomes the main one.
    net.SetMainClient(std::make_shared<FakeClient>(7));
    EXPECT_EQ(core.GetMainClient(), nullptr);
}
