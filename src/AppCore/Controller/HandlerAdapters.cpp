#include "AppCore/Controller/HandlerAdapters.h"

#include "chain/MainChain.h"
#include "facade/BlockChainInquiries.h"
#include "net/NetCore.h"
#include "wallet/WalletCore.h"

uint64_t THandlerChainAdapter::MainChainCount() { return FFacade.MainChainCount(); }

bool THandlerChainAdapter::CheckBlocks(uint64_t AFrom, uint64_t ATo) {
    if (FFacade.CheckBlocks(AFrom, ATo)) return true;
    // Only a failure is read again: the range passes when none of its main
    // blocks carries a witness (an initial speaker's chain of registered
    // wallets alone).
    TMainChain* main = FFacade.LinkChain().MainChain;
    if (!main || ATo > main->GetLastBlockID()) return false;
    for (uint64_t i = AFrom; i <= ATo; ++i) {
        const std::unique_ptr<TBaseBlock> block = main->GetBlock(i);
        if (!block || block->Header.WitnessID != 0) return false;
        if (i == ATo) break;
    }
    return true;
}

TBytes THandlerChainAdapter::GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) {
    return FFacade.GetBlocksIntervalToBytes(ABegin, AEnd);
}

bool THandlerChainAdapter::SetNewBlocks(TByteView ABuf, std::string& AError) {
    return FFacade.SetNewBlocks(ABuf, AError);
}

void THandlerChainAdapter::DoCorruptedBC() { FFacade.DoCorruptedBC(); }

bool THandlerChainAdapter::SetTrxCacheChain(TTypesChain AKind, TByteView ABytes) {
    uint64_t count = 0;
    return FFacade.SetTrxCacheChain(AKind, ABytes, FWalletCore.CurrentWallet(), count);
}

bool THandlerChainAdapter::CreateTokenWithCommisson(TByteView ABytes) {
    return FFacade.CreateTokenWithCommisson(ABytes, FWalletCore.CurrentWallet());
}

TBytes THandlerChainAdapter::GetAllCacheTrx() { return FFacade.GetAllCacheTrx(); }
int32_t THandlerChainAdapter::SetAllCacheTrx(TByteView ABytes) { return FFacade.SetAllCacheTrx(ABytes); }
TPublicKey THandlerChainAdapter::TryGetPublicKey(uint64_t AID) { return FFacade.TryGetPublicKey(AID); }
bool THandlerChainAdapter::CheckAddress(const THash& AAddress) { return FFacade.CheckAddress(AAddress); }
uint64_t THandlerChainAdapter::TryGetAccountID(const THash& AAddress) { return FFacade.TryGetAccountID(AAddress); }
bool THandlerChainAdapter::TryCheckAccIDByMining(uint64_t AID) { return FFacade.TryCheckAccIDByMining(AID); }
uint64_t THandlerChainAdapter::TryGetTokenID(const TSymbol& ASymbol) { return FFacade.TryGetTokenID(ASymbol); }
TStrings THandlerChainAdapter::GetTransactionHistory(uint64_t AID, uint64_t ATID) {
    return FFacade.GetTransactionHistory(AID, ATID);
}

bool THandlerWalletAdapter::OpenWallet(const std::string& AName, const std::string& APassword) {
    return FWalletCore.OpenWallet(AName, APassword);
}
void THandlerWalletAdapter::CloseWallet() { FWalletCore.CloseWallet(); }
THash THandlerWalletAdapter::CurrentAddress() { return FWalletCore.CurrentWallet().GetAddress(); }
bool THandlerWalletAdapter::WalletOpen() {
    static const THash none = TWallet{}.GetAddress();
    return !(CurrentAddress() == none);
}
std::string THandlerWalletAdapter::CurrentWords() { return FWalletCore.CurrentWallet().GetWords(); }

bool THandlerNetAdapter::Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) {
    return FNetCore.Start(AID, AServerPort, AClientPort);
}
int32_t THandlerNetAdapter::SendPacket(TByteView ABuf) { return FNetCore.SendPacket(ABuf); }
void THandlerNetAdapter::SendAll(TByteView ABuf) { FNetCore.SendAll(ABuf); }
