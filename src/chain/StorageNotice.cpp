#include "chain/StorageNotice.h"

#include <cstring>
#include <memory>
#include <mutex>

#include "platform/File.h"

namespace {

std::mutex gSinkLock;
std::shared_ptr<const TStorageNoticeSink> gSink;

}  // namespace

void SetStorageNoticeSink(TStorageNoticeSink ASink) {
    auto sink = ASink ? std::make_shared<const TStorageNoticeSink>(std::move(ASink)) : nullptr;
    std::lock_guard lock(gSinkLock);
    gSink = std::move(sink);
}

std::string StorageNoticeLine(const std::string& APath, int ACode) {
    const size_t slash = APath.find_last_of('/');
    const std::string name = slash == std::string::npos ? APath : APath.substr(slash + 1);
    return "System: ERROR, chain " + name + " not written: " + std::strerror(ACode) + " (" + APath + ")";
}

void TStorageEpisode::Failed(const std::string& APath, const std::exception& AError) {
    const auto* error = dynamic_cast<const platform::FileError*>(&AError);
    if (FShown || !error || error->Code() == 0) return;
    FShown = true;
    std::shared_ptr<const TStorageNoticeSink> sink;
    {
        std::lock_guard lock(gSinkLock);
        sink = gSink;
    }
    if (!sink) return;
    try {
        (*sink)(StorageNoticeLine(APath, error->Code()));
    } catch (...) {
    }
}
