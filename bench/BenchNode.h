// A node's chains in a fresh folder for the batch benchmarks: on tmpfs
// (/dev/shm) or on the disk of the temporary folder, removed afterwards.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>

#include "AppCore/Paths.h"
#include "AppCore/Types.h"
#include "BenchPaths.h"
#include "chain/BlockChainCore.h"
#include "chain/TokensBlock.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/MemoryChains.h"
#include "wallet/WalletCore.h"

namespace bench {

// A new folder under `base` with its "chain" folder inside; removed with
// everything in it when the object goes.
class TBenchFolder {
public:
    explicit TBenchFolder(const std::string& base) : dir_(base + "/tevro-bench-XXXXXX") {
        if (!mkdtemp(dir_.data())) throw std::runtime_error("no folder under " + base);
        std::filesystem::create_directories(dir_ + "/chain");
    }
    ~TBenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TBenchFolder(const TBenchFolder&) = delete;
    TBenchFolder& operator=(const TBenchFolder&) = delete;

    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
};

// The node's chains in a new folder under `base`; the folder goes with it.
class TBenchNode {
public:
    explicit TBenchNode(const std::string& base) : folder_(base) {
        Paths = std::make_shared<TBenchPaths>(folder_.Dir());
        core_ = std::make_unique<TBlockChainCore>();
    }
    TBenchNode(const TBenchNode&) = delete;
    TBenchNode& operator=(const TBenchNode&) = delete;

    TBlockChainInquiries& Facade() { return core_->Inquiries(); }
    const TLinkChain& Link() const { return core_->LinkChain(); }
    bool Import(const TBytes& buffer) {
        TMemoryChains batch(Link());
        batch.ParseBufer2(buffer, true);
        std::string error;
        return batch.SetNewBlocks(error);
    }
    TBytes Export(uint64_t from) {
        TMemoryChains batch(Link());
        return batch.GetBlocksIntervalToBytes(from, Link().GetLastIDBlock(TTypesChain::Main));
    }

private:
    TBenchFolder folder_;  // outlives the chains, which close before it goes
    std::unique_ptr<TBlockChainCore> core_;
};

// Builds, as the initial speaker, account 1 of `wallet` holding `volume`
// units of token 1; the node then runs as a validator.
inline bool FundAccountOne(TBenchNode& node, const TWallet& wallet, uint64_t volume) {
    NodeState = TNodeState::Speaker;
    ProgramArgs = {"init"};
    WalletID = 0;
    TAccountTrxV0 account;
    account.AccountInfo.PublicKey = wallet.PubKey;
    account.AccountInfo.Address = wallet.GetAddress();
    account.SignTrx(wallet);
    uint64_t count = 0;
    bool ok = node.Facade().SetTrxCacheChain(TTypesChain::Accounts, account.ToBytes(), wallet, count);
    WalletID = 1;
    TTokensTrxV0 token;
    token.TokensInfo.Owner = 1;
    token.TokensInfo.Symbol = TSymbol::FromString("BENCH");
    token.TokensInfo.Volume = volume;
    token.SignTrx(wallet);
    ok = ok && node.Facade().SetTrxCacheChain(TTypesChain::Tokens, token.ToBytes(), wallet, count);
    NodeState = TNodeState::Validator;
    ProgramArgs = {};
    return ok;
}

// An image of a signed transfer from account 1, as the intake caches it.
inline TBytes TransferImage(const TWallet& wallet, uint64_t to, uint64_t amount, int64_t time) {
    TTransferTrxV0 t;
    t.TransferInfo.DateTimeUnix = time;
    t.TransferInfo.DirectFrom = 1;
    t.TransferInfo.DirectTo = to;
    t.TransferInfo.Amount = amount;
    t.TransferInfo.TokenID = 1;
    t.SignTrx(wallet);
    return TTransferBlockV1(t, THash{}).GetData();
}

}  // namespace bench
