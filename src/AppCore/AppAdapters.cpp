#include "AppCore/AppAdapters.h"

#include <stdexcept>

#include "chain/BlockChainCore.h"
#include "consensus/ConsensusCore.h"
#include "net/NetCore.h"
#include "ui/ConsoleMode.h"
#include "ui/ConsoleTextColor.h"
#include "ui/ConsoleTitle.h"
#include "wallet/WalletCore.h"

namespace {

template <class T>
T& Part(const std::unique_ptr<T>& APart, const char* AName) {
    if (!APart) throw std::runtime_error(std::string(AName) + " is not there");
    return *APart;
}

}  // namespace

// ---- Chain ------------------------------------------------------------------
#define CHAIN Part(FChain, "TBlockChainCore").Inquiries()

uint64_t THandlerChainAdapter::MainChainCount() { return CHAIN.MainChainCount(); }
bool THandlerChainAdapter::CheckBlocks(uint64_t AFrom, uint64_t ATo) { return CHAIN.CheckBlocks(AFrom, ATo); }
TBytes THandlerChainAdapter::GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) {
    return CHAIN.GetBlocksIntervalToBytes(ABegin, AEnd);
}
bool THandlerChainAdapter::SetNewBlocks(TByteView ABuf, std::string& AError) { return CHAIN.SetNewBlocks(ABuf, AError); }
void THandlerChainAdapter::DoCorruptedBC() { CHAIN.DoCorruptedBC(); }
bool THandlerChainAdapter::SetTrxCacheChain(TTypesChain AKind, TByteView ABytes) {
    uint64_t count = 0;
    return CHAIN.SetTrxCacheChain(AKind, ABytes, Part(FWallet, "TWalletCore").CurrentWallet(), count);
}
bool THandlerChainAdapter::CreateTokenWithCommisson(TByteView ABytes) {
    return CHAIN.CreateTokenWithCommisson(ABytes, Part(FWallet, "TWalletCore").CurrentWallet());
}
TBytes THandlerChainAdapter::GetAllCacheTrx() { return CHAIN.GetAllCacheTrx(); }
int32_t THandlerChainAdapter::SetAllCacheTrx(TByteView ABytes) { return CHAIN.SetAllCacheTrx(ABytes); }
TPublicKey THandlerChainAdapter::TryGetPublicKey(uint64_t AID) { return CHAIN.TryGetPublicKey(AID); }
bool THandlerChainAdapter::CheckAddress(const THash& AAddress) { return CHAIN.CheckAddress(AAddress); }
uint64_t THandlerChainAdapter::TryGetAccountID(const THash& AAddress) { return CHAIN.TryGetAccountID(AAddress); }
#undef CHAIN

// ---- Net --------------------------------------------------------------------
bool THandlerNetAdapter::Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) {
    return Part(FNet, "TNetCore").Start(AID, AServerPort, AClientPort);
}
int32_t THandlerNetAdapter::SendPacket(TByteView ABuf) { return FNet ? FNet->SendPacket(ABuf) : -1; }
void THandlerNetAdapter::SendAll(TByteView ABuf) { Part(FNet, "TNetCore").SendAll(ABuf); }

// ---- Engine -----------------------------------------------------------------
bool THandlerEngineAdapter::Active() { return FEngine && FEngine->Active(); }
bool THandlerEngineAdapter::Enable() { return FEngine && FEngine->Enable(); }
void THandlerEngineAdapter::SetActive(bool AValue) { Part(FEngine, "TConsensusCore2").SetActive(AValue); }
void THandlerEngineAdapter::EventEndDownloadBlocks(bool AValue) {
    Part(FEngine, "TConsensusCore2").EventEndDownloadBlocks(AValue);
}
void THandlerEngineAdapter::ReceiveData(const std::shared_ptr<IClient>&, TBytes) {}
void THandlerEngineAdapter::SetValID(uint64_t AValue) { Part(FEngine, "TConsensusCore2").SetValID(AValue); }
void THandlerEngineAdapter::SetServerIPv4(const std::string& AValue) {
    Part(FEngine, "TConsensusCore2").SetServerIPv4(AValue);
}
void THandlerEngineAdapter::SetServerPort(uint16_t AValue) { Part(FEngine, "TConsensusCore2").SetServerPort(AValue); }

// ---- Wallet -----------------------------------------------------------------
bool THandlerWalletAdapter::OpenWallet(const std::string& AName, const std::string& APassword) {
    return Part(FWallet, "TWalletCore").OpenWallet(AName, APassword);
}
void THandlerWalletAdapter::CloseWallet() { Part(FWallet, "TWalletCore").CloseWallet(); }
THash THandlerWalletAdapter::CurrentAddress() { return Part(FWallet, "TWalletCore").CurrentWallet().GetAddress(); }
bool THandlerWalletAdapter::WalletOpen() { return CurrentAddress() != TWallet{}.GetAddress(); }
std::string THandlerWalletAdapter::CurrentWords() { return Part(FWallet, "TWalletCore").CurrentWallet().GetWords(); }

// ---- Console ----------------------------------------------------------------
void TEngineConsoleAdapter::WriteLine(std::string_view AText, uint8_t AColor) { ConsoleColor().WriteLine(AText, AColor); }
void TEngineConsoleAdapter::SetTitle(std::string_view AText, uint8_t AModeTitle) {
    AppConsoleTitle().SetTitle(AText, AModeTitle);
}
void TEngineConsoleAdapter::DefautMode() { AppConsoleMode().DefautMode(); }
