// The node's folders inside one benchmark folder: "chain", "log", "wallets"
// and "fast".
#pragma once

#include <string>

#include "AppCore/Paths.h"

namespace bench {

class TBenchPaths : public IBasePaths {
public:
    explicit TBenchPaths(std::string dir) : dir_(std::move(dir)) {}
    std::string GetPathBlockChain() const override { return dir_ + "/chain"; }
    std::string GetPathLog() const override { return dir_ + "/log"; }
    std::string GetPathCryptoContainer() const override { return dir_ + "/wallets"; }
    std::string GetPathFastIndex() const override { return dir_ + "/fast"; }

private:
    std::string dir_;
};

}  // namespace bench
