// The GUI and web data-control command sets: each answers at most once
// through the callback, before it returns; an unknown code or a failure
// answers nothing. And the thin calls the GUI set uses.
#include <exception>

#include "AppCore/Config.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Controller/HandlerCore.h"
#include "ui/Tools.h"
#include "wallet/WalletCore.h"

void THandlerCore::HandleGUICommand(uint8_t Command, const TStrings& Args, TCallBack ACallback) {
    FCommands->GUI(Command, TStrings(Args), ACallback);
}

void THandlerCore::HandleWebDataControl(uint8_t Command, const TStrings& Args, TCallBack ACallback) {
    try {
        FCommands->Web(Command, TStrings(Args), ACallback);
    } catch (const std::exception& e) {
        FLog.DoError(Proc("HandleWebDataControl"), std::string("HandleWebDataControlR ERROR: ") + e.what());
    }
}

bool THandlerCore::CheckMiningAccount() {
    const uint64_t id = WalletID.load();
    return id != 0 && FParts.Chain->TryCheckAccIDByMining(id);
}

bool THandlerCore::SaveConfigNet(const std::string& ANet) { return FParts.Config->SaveConfigNet(ANet); }

void THandlerCore::Restart() {
    TTools::Restart();
    SetExitStatus(TExitStatus::UserEnded);
    ShutDown("THandlerCore.Restart");
}

TStrings THandlerCore::GetTransactionHistory(uint64_t AID, uint64_t ATID) {
    return FParts.Chain->GetTransactionHistory(AID, ATID);
}

uint64_t THandlerCore::TokenIDByText(const std::string& AText) {
    return FParts.Chain->TryGetTokenID(TSymbol::FromString(AText));
}

std::string THandlerCore::OpenWalletAddress() { return FParts.Wallet->CurrentAddress().ToString(); }
