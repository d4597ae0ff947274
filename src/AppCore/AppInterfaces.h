// The application core's interface and the two process-wide references through
// which the program entry, the HTTP data source and others reach the
// application core and the command handler.
#pragma once

#include <atomic>
#include <memory>

#include "AppCore/IBaseHandler.h"

class IAppCore {
public:
    virtual ~IAppCore() = default;
    // Runs the node on the calling (main) thread until the console UI ends.
    virtual void DoRun() = 0;
    virtual void Terminate() = 0;
    // The command handler; empty once the application core has dropped it.
    virtual std::shared_ptr<IBaseHandler> GetHandler() = 0;
};

// Set by the program entry.
extern std::atomic<std::shared_ptr<IAppCore>> AppCore;
// Set by the application core's constructor; read from any thread.
extern std::atomic<std::shared_ptr<IBaseHandler>> GlobalHandler;

// Process end: clears AppCore first and GlobalHandler second, so the
// application core's destructor runs while the handler is still referenced.
void ReleaseAppInterfaces();
