// The narrow views through which the command handler reaches the chain
// facade, the network core, the consensus engine and the wallet core: only
// the calls the handler makes. The application core wires adapters over the
// real objects; tests wire fakes. Any call may throw; the handler catches.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"
#include "chain/ChainTypes.h"

class IClient;

// The chain facade.
class IHandlerChain {
public:
    virtual ~IHandlerChain() = default;
    // The number of the main chain's last block.
    virtual uint64_t MainChainCount() = 0;
    // Verifies the main blocks AFrom to ATo and the blocks they name.
    virtual bool CheckBlocks(uint64_t AFrom, uint64_t ATo) = 0;
    // One block-batch buffer of main blocks ABegin to AEnd; empty when it
    // cannot be built.
    virtual TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) = 0;
    // Checks and writes one block-batch buffer; AError tells why not.
    virtual bool SetNewBlocks(TByteView ABuf, std::string& AError) = 0;
    // Moves the chain folders aside so that the next start downloads anew.
    virtual void DoCorruptedBC() = 0;
    // Takes a transaction of the kind into the caches, with the node's own
    // open wallet; true when it was taken.
    virtual bool SetTrxCacheChain(TTypesChain AKind, TByteView ABytes) = 0;
    // A fee transfer followed by a token record.
    virtual bool CreateTokenWithCommisson(TByteView ABytes) = 0;
    // Every cached transaction as one cache-exchange buffer; the caches empty.
    virtual TBytes GetAllCacheTrx() = 0;
    // Reads a cache-exchange buffer into the caches: the blocks read, -1 when
    // it cannot be read.
    virtual int32_t SetAllCacheTrx(TByteView ABytes) = 0;
    // All zero for an ID without an account.
    virtual TPublicKey TryGetPublicKey(uint64_t AID) = 0;
    virtual bool CheckAddress(const THash& AAddress) = 0;
    // All bits set when the address is not registered.
    virtual uint64_t TryGetAccountID(const THash& AAddress) = 0;
    // True when the account holds the mining right.
    virtual bool TryCheckAccIDByMining(uint64_t AID) = 0;
    // 0 for a symbol not registered.
    virtual uint64_t TryGetTokenID(const TSymbol& ASymbol) = 0;
    // Six texts per transfer of the account in the token (0: every token).
    virtual TStrings GetTransactionHistory(uint64_t AID, uint64_t ATID) = 0;
};

// The network core.
class IHandlerNet {
public:
    virtual ~IHandlerNet() = default;
    // Listens and connects upstream; false when no main connection is set.
    virtual bool Start(int64_t AID, uint16_t AServerPort, uint16_t AClientPort) = 0;
    // To the main connection: bytes sent or a negative code.
    virtual int32_t SendPacket(TByteView ABuf) = 0;
    // To every accepted connection.
    virtual void SendAll(TByteView ABuf) = 0;
};

// The consensus engine.
class IHandlerEngine {
public:
    virtual ~IHandlerEngine() = default;
    virtual bool Active() = 0;
    virtual bool Enable() = 0;
    virtual void SetActive(bool AValue) = 0;
    virtual void EventEndDownloadBlocks(bool AValue) = 0;
    // One consensus frame from the connection.
    virtual void ReceiveData(const std::shared_ptr<IClient>& AClient, TBytes ABody) = 0;
    virtual void SetValID(uint64_t AValue) = 0;
    virtual void SetServerIPv4(const std::string& AValue) = 0;
    virtual void SetServerPort(uint16_t AValue) = 0;
};

// The wallet core.
class IHandlerWallet {
public:
    virtual ~IHandlerWallet() = default;
    virtual bool OpenWallet(const std::string& AName, const std::string& APassword) = 0;
    virtual void CloseWallet() = 0;
    // The open wallet's address; the all-zero wallet's address when none is open.
    virtual THash CurrentAddress() = 0;
    // False when the open wallet's address is the all-zero wallet's.
    virtual bool WalletOpen() = 0;
    // The open wallet's 47 seed words, each preceded by a blank.
    virtual std::string CurrentWords() = 0;
};
