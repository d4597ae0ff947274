// The GUI and web data-control command sets.
#include "AppCore/Config.h"
#include "AppCore/ExitStatus.h"
#include "AppCore/HandlerCore.h"
#include "ui/Tools.h"
#include "wallet/WalletCore.h"

void THandlerCore::HandleGUICommand(uint8_t Command, const TStrings&, TCallBack) {
    FLog.DoAlert(Proc("HandleGUICommand"), "Unexpected command: " + std::to_string(Command));
}

void THandlerCore::HandleWebDataControl(uint8_t Command, const TStrings&, TCallBack) {
    FLog.DoAlert(Proc("HandleWebDataControl"), "Unexpected command: " + std::to_string(Command));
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
