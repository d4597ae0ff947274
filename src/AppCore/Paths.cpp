/*
 * Builds the data folder paths for the chosen network; it creates no folders.
 */
#include "AppCore/Paths.h"

#include <filesystem>

#include "platform/UserFolders.h"

std::string WorkPath = "||";

std::string DataFolder(const std::string& F) {
    namespace fs = std::filesystem;
    // Taking the error code keeps is_directory from throwing; a failed check counts as no folder.
    std::error_code ec;
    if (WorkPath != "||" && fs::is_directory(WorkPath, ec)) return (fs::path(WorkPath) / F).string();
    const std::string base = platform::AppDataFolder();
    if (base.empty()) return {};
    return (fs::path(base) / "TEVRO" / F).string();
}

std::shared_ptr<IBasePaths> PathsForNet(TNET net) {
    switch (net) {
        case TNET::TESTNET: return std::make_shared<TTestPaths>();
        case TNET::LABNET: return std::make_shared<TLabPaths>();
        case TNET::MAINNET: break;
    }
    // MAINNET and unknown values both end here.
    return std::make_shared<TMainPaths>();
}
