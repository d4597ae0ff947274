// The GUI and web data-control command sets.
#include "AppCore/HandlerCore.h"

void THandlerCore::HandleGUICommand(uint8_t Command, const TStrings&, TCallBack) {
    FLog.DoAlert(Proc("HandleGUICommand"), "Unexpected command: " + std::to_string(Command));
}

void THandlerCore::HandleWebDataControl(uint8_t Command, const TStrings&, TCallBack) {
    FLog.DoAlert(Proc("HandleWebDataControl"), "Unexpected command: " + std::to_string(Command));
}
