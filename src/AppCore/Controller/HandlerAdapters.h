// Adapters that give the command handler its views of the node's real chain
// facade, wallet core and network core.
#pragma once

#include "AppCore/Controller/HandlerPorts.h"

class TBlockChainInquiries;
class TNetCore;
class TWalletCore;

// The chain facade; transactions are taken with the wallet core's open wallet.
class THandlerChainAdapter : public IHandlerChain {
public:
    THandlerChainAdapter(TBlockChainInquiries& AFacade, TWalletCore& AWalletCore)
        : FFacade(AFacade), FWalletCore(AWalletCore) {}
    uint64_t MainChainCount() override;
    // The facade's verification, passing also a range in which no main block
    // carries a witness (the facade answers False when none passed).
    bool CheckBlocks(uint64_t AFrom, uint64_t ATo) override;
    TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) override;
    bool SetNewBlocks(TByteView ABuf, std::string& AError) override;
    void DoCorruptedBC() override;
    bool SetTrxCacheChain(TTypesChain AKind, TByteView ABytes) override;
    bool CreateTokenWithCommisson(TByteView ABytes) override;
    TBytes GetAllCacheTrx() override;
    int32_t SetAllCacheTrx(TByteView ABytes) override;
    TPublicKey TryGetPublicKey(uint64_t AID) override;
    bool CheckAddress(const THash& AAddress) override;
    uint64_t TryGetAccountID(const THash& AAddress) override;
    bool TryCheckAccIDByMining(uint64_t AID) override;
    uint64_t TryGetTokenID(const TSymbol& ASymbol) override;
    TStrings GetTransactionHistory(uint64_t AID, uint64_t ATID) override;

private:
    TBlockChainInquiries& FFacade;
    TWalletCore& FWalletCore;
};

// The wallet core.
class THandlerWalletAdapter : public IHandlerWallet {
public:
    explicit THandlerWalletAdapter(TWalletCore& AWalletCore) : FWalletCore(AWalletCore) {}
    bool OpenWallet(const std::string& AName, const std::string& APassword) override;
    void CloseWallet() override;
    THash CurrentAddress() override;
    bool WalletOpen() override;
    std::string CurrentWords() override;

private:
    TWalletCore& FWalletCore;
};

// The network core.
class THandlerNetAdapter : public IHandlerNet {
public:
    explicit THandlerNetAdapter(TNetCore& ANetCore) : FNetCore(ANetCore) {}
    bool Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) override;
    int32_t SendPacket(TByteView ABuf) override;
    void SendAll(TByteView ABuf) override;

private:
    TNetCore& FNetCore;
};
