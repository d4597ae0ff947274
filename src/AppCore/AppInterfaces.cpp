#include "AppCore/AppInterfaces.h"

// Defined handler first, so that static destruction (reverse order) also
// clears AppCore before GlobalHandler when nobody called ReleaseAppInterfaces.
std::atomic<std::shared_ptr<IBaseHandler>> GlobalHandler;
std::atomic<std::shared_ptr<IAppCore>> AppCore;

void ReleaseAppInterfaces() {
    // Each object is released outside its atomic, so a destructor may read the
    // other reference.
    std::shared_ptr<IAppCore> core = AppCore.exchange(nullptr);
    core.reset();
    std::shared_ptr<IBaseHandler> handler = GlobalHandler.exchange(nullptr);
    handler.reset();
}
