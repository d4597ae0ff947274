// Serves the HTTP interface of one work folder's chains until SIGTERM or
// SIGINT, for the load figure: its first output line is the port it listens
// on (on all local addresses, picked by the system). The work folder holds
// the main network's folders; missing chains are made.
//   http_serve WORK_PATH
#include <cstdio>
#include <filesystem>
#include <memory>

#include "AppCore/Logs.h"
#include "AppCore/Paths.h"
#include "chain/BlockChainCore.h"
#include "platform/MainQueue.h"
#include "platform/Signals.h"
#include "support/NullHandler.h"
#include "webserver/FacadeQueries.h"
#include "webserver/HTTPCore.h"
#include "webserver/HTTPEntry.h"
#include "webserver/SourceData.h"

namespace {

// The command handler's HTTP entry, nothing else of it.
class THTTPOnlyHandler : public TNullHandler {
public:
    explicit THTTPOnlyHandler(IDataSource& ASource) : FSource(ASource) {}
    void HandleReceiveHTTPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override {
        AnswerHTTPRequest(From, ABytes, FSource, ++FCount, FLog);
    }

private:
    IDataSource& FSource;
    TLogs FLog;
    uint64_t FCount = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: http_serve WORK_PATH\n");
        return 2;
    }
    platform::InstallShutdownSignals();
    // The main network's folders in the work folder; no configuration is read.
    std::error_code ec;
    std::filesystem::create_directories(argv[1], ec);
    if (!std::filesystem::is_directory(argv[1], ec)) {
        std::fprintf(stderr, "http_serve: no folder %s\n", argv[1]);
        return 1;
    }
    WorkPath = argv[1];
    Paths = PathsForNet(TNET::MAINNET);
    const auto paths = Paths.load();
    for (const std::string& f : {paths->GetPathBlockChain(), paths->GetPathLog(), paths->GetPathFastIndex()})
        std::filesystem::create_directories(f);
    WebServerLog.Create("WebServer.log", paths->GetPathLog());
    HTTPLog.Create("HTTPLog.log", paths->GetPathLog());
    auto core = std::make_unique<TBlockChainCore>();
    TFacadeQueries queries(core->Inquiries());
    auto source = std::make_unique<TBlockChainSource>(queries, nullptr);
    source->Cache().RefreshGlobalData();
    auto handler = std::make_shared<THTTPOnlyHandler>(*source);
    auto server = std::make_unique<TWebServer>(handler);
    server->Start(0);
    if (!server->IsActive()) return 1;
    std::printf("%u\n", static_cast<unsigned>(server->LocalPort()));
    std::fflush(stdout);
    while (!platform::TakeShutdownSignal()) platform::MainQueue::Instance().RunPending(std::chrono::milliseconds(100));
    server.reset();
    source.reset();
    core.reset();
    return 0;
}
