#include "AppCore/FileLocker.h"

#include <filesystem>

#include "AppCore/Logs.h"

bool TFileLocker::TryTakeDescriptor() {
    const std::string what = "Path: " + Path + " FileName: " + FileName;
    std::string error;
    // Without a configuration folder there is nothing to lock, and a lock file
    // relative to the current folder would not guard the right data.
    if (Path.empty()) {
        error = "no configuration folder";
    } else if (FFIle.Lock((std::filesystem::path(Path) / FileName).string(), error)) {
        AppCoreLog.DoAlert("TFileLocker.TryTakeDescriptor", what);
        return true;
    }
    AppCoreLog.DoError("TFileLocker.TryTakeDescriptor", what + " ERROR " + error);
    return false;
}

void TFileLocker::FreeDescriptor() {
    std::string error;
    if (!FFIle.Unlock(error)) AppCoreLog.DoError("TFileLocker.FreeDescriptor", " ERROR " + error);
}
