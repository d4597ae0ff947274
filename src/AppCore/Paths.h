// The data folders of each network, under the work folder given with "-p" or
// under "TEVRO" in the user's application-data folder.
#pragma once

#include <memory>
#include <string>

#include "AppCore/Types.h"

// The work folder; "||" when none was given.
extern std::string WorkPath;

class IBasePaths {
public:
    virtual ~IBasePaths() = default;
    virtual std::string GetPathBlockChain() const = 0;
    virtual std::string GetPathLog() const = 0;
    virtual std::string GetPathCryptoContainer() const = 0;
    virtual std::string GetPathFastIndex() const = 0;
};

// The folder F under the work folder when that names an existing folder, else
// under "TEVRO" in the application-data folder; empty when there is neither.
std::string DataFolder(const std::string& F);

// One class per network; each answers its own folder names.
class TNetPaths : public IBasePaths {
public:
    explicit TNetPaths(std::string prefix) : prefix_(std::move(prefix)) {}
    std::string GetPathBlockChain() const override { return DataFolder(prefix_ + "-blockchain"); }
    std::string GetPathLog() const override { return DataFolder(prefix_ + "-log"); }
    std::string GetPathCryptoContainer() const override { return DataFolder(prefix_ + "-cryptocontainer"); }
    std::string GetPathFastIndex() const override { return DataFolder(prefix_ + "-fastindex"); }

private:
    std::string prefix_;
};
class TMainPaths : public TNetPaths {
public:
    TMainPaths() : TNetPaths(".main") {}
};
class TTestPaths : public TNetPaths {
public:
    TTestPaths() : TNetPaths(".test") {}
};
class TLabPaths : public TNetPaths {
public:
    TLabPaths() : TNetPaths(".lab") {}
};

std::shared_ptr<IBasePaths> PathsForNet(TNET net);
