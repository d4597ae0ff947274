// The narrow views of its neighbours through which the consensus engine
// reaches the chain facade, the network core, the open wallet and the
// console: only the calls the engine makes. The application core wires
// adapters over the real objects; tests wire fakes. Any call may throw; the
// engine catches.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

class IClient;

// The chain facade.
class IEngineChain {
public:
    virtual ~IEngineChain() = default;
    // The id of the main chain's last block.
    virtual uint64_t MainChainCount() = 0;
    virtual THash GetMainLastblocHash() = 0;
    // The account ids holding the mining right.
    virtual std::vector<uint64_t> GetQMs() = 0;
    // Every cached transaction as one cache-exchange buffer; the caches packed
    // are emptied.
    virtual TBytes GetAllCacheTrx() = 0;
    // The number of cached transactions; -1 on failure.
    virtual int32_t GetAllCacheTrxCount() = 0;
    // The count GetAllCacheTrxCount computed last.
    virtual int32_t CacheTrxCount() = 0;
    // Reads a cache-exchange buffer into the caches: the blocks read, -1 when
    // it cannot be read.
    virtual int32_t SetAllCacheTrx(TByteView AData) = 0;
    // Approves every cached transaction into blocks signed with the key under
    // its id; one block-batch buffer, ACount the number of blocks.
    virtual TBytes ApproveBlocksToBytes2(uint64_t APrivKeyID, const TPrivateKey& APrivKey, int32_t& ACount) = 0;
    // Writes a block batch; AError "-" on success, else the error.
    virtual bool SetNewBlocks(TByteView ABuf, std::string& AError) = 0;
    // The block batch of the main blocks ABegin to AEnd; empty when there is none.
    virtual TBytes GetBlocksIntervalToBytes(uint64_t ABegin, uint64_t AEnd) = 0;
    // A mining reward run is due. A chain without reward runs never has one.
    virtual bool NeedCalcMine() { return false; }
    // Runs the reward with the wallet's key; ABlocks the blocks it wrote.
    virtual void DoMining(const TPrivateKey& /*AKey*/, int32_t& ABlocks) { ABlocks = 0; }
    // The account's public key; all zero when the id has no account.
    virtual TPublicKey TryGetPublicKey(uint64_t AID) = 0;
    // The account id of an address; all bits set when it is not registered.
    virtual uint64_t TryGetAccountID(const THash& AAddress) = 0;
};

// The network core.
class IEngineNet {
public:
    virtual ~IEngineNet() = default;
    // Sends a peer packet's bytes to the main connection: bytes sent or a
    // negative code.
    virtual int32_t SendPacket(TByteView ABuf) = 0;
    // Sends a peer packet's bytes to every accepted connection without a
    // validator id.
    virtual void SendToAllClient(TByteView ABuf) = 0;
    // An outgoing connection to the validator (made or found); none when it
    // cannot be had.
    virtual std::shared_ptr<IClient> ConnectToValidator(uint64_t AID, const std::string& ARemoteAddress,
                                                        uint16_t ARemotePort) = 0;
    virtual void SetMainClient(const std::shared_ptr<IClient>& AClient) = 0;
};

// The wallet core.
class IEngineWallet {
public:
    virtual ~IEngineWallet() = default;
    // The open wallet's private key; all zero when no wallet is open.
    virtual TPrivateKey CurrentPrivKey() = 0;
};

// The console: lines, title and input mode.
class IEngineConsole {
public:
    virtual ~IEngineConsole() = default;
    // Writes one line in the colour (a TConsoleTextColor) in one write, its
    // control characters made harmless. Called on the main thread.
    virtual void WriteLine(std::string_view AText, uint8_t AColor) = 0;
    // Sets the window title in a title mode (mtWithOld keeps the start-up
    // title's short form in front).
    virtual void SetTitle(std::string_view AText, uint8_t AModeTitle) = 0;
    // Puts the console input mode saved at start back.
    virtual void DefautMode() = 0;
};
