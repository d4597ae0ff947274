// One node per configuration folder: the node holds the file ".lockDescriptor"
// of its configuration folder locked while it runs.
#pragma once

#include <string>

#include "platform/FileLock.h"

class TFileLocker {
public:
    explicit TFileLocker(std::string APath) : Path(std::move(APath)) {}

    // Creates the lock file when missing and takes the lock; false when another
    // holder has it or the folder is missing. Logs either way to AppCoreLog.
    bool TryTakeDescriptor();
    // Releases the lock. Destroying the object releases it too.
    void FreeDescriptor();

    const std::string Path;
    const std::string FileName = ".lockDescriptor";

private:
    platform::FileLock FFIle;
};
