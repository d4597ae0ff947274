// Verification of the stored chains: 10^4 main blocks, each with the transfer
// block it records, against the RSA checks alone (two per main block).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/Paths.h"
#include "BenchPaths.h"
#include "QuietConsole.h"
#include "chain/AccountChain.h"
#include "chain/BlockChainCore.h"
#include "chain/MainChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/MemoryChains.h"
#include "platform/Clock.h"
#include "wallet/WalletTypes.h"

namespace {

constexpr uint64_t kTransfers = 10000;

// Chains of one account and 10^4 transfers, approved and imported as an
// orator's batch would be: main and transfer blocks of version 1.
struct TCheckChains {
    std::string dir;
    TWallet wallet = TWallet::Create();
    std::unique_ptr<TBlockChainCore> core;
    std::string error;
    // The signatures a check opens, with their keys: two per main block.
    std::vector<TSignedHash> signs;

    TCheckChains() {
        dir = (std::filesystem::temp_directory_path() / "tevro-bench-XXXXXX").string();
        if (!mkdtemp(dir.data())) {
            error = "no temporary folder";
            return;
        }
        std::filesystem::create_directories(dir + "/chain");
        Paths = std::make_shared<bench::TBenchPaths>(dir);
        core = std::make_unique<TBlockChainCore>();
        const TLinkChain& link = core->LinkChain();

        // The account first, in a batch of its own: the transfers' signer.
        TAccountTrxV0 account;
        account.AccountInfo.PublicKey = wallet.PubKey;
        account.AccountInfo.Address = wallet.GetAddress();
        account.SignTrx(wallet);
        link.AccountsChain->SetBlock(TAccountBlockV0(account, THash{}).GetData());
        if (!ApproveAndImport(link, 1)) return;
        for (uint64_t i = 0; i < kTransfers; ++i) {
            TTransferTrxV0 t;
            t.TransferInfo = {{}, platform::UnixSecondsNow(), 0, 1, 1 + i, 1};
            t.SignTrx(wallet);
            link.TransfersChain->SetBlock(TTransferBlockV1(t, THash{}).GetData());
        }
        if (!ApproveAndImport(link, kTransfers)) return;
        for (uint64_t n = 2; n <= link.MainChain->GetLastBlockID(); ++n) {
            signs.push_back(link.MainChain->GetBlock(n)->Header.Sign);
            signs.push_back(link.TransfersChain->GetBlock(n - 1)->Header.Sign);
        }
        error.clear();
    }
    // Approves the cached transactions as account 1 and writes the batch.
    bool ApproveAndImport(const TLinkChain& ALink, uint64_t AExpected) {
        TMemoryChains approval(ALink);
        if (approval.ApproveAllCachedToBytes(1, wallet.PrivKey, error) != static_cast<int32_t>(AExpected)) {
            if (error.empty()) error = "the approval refused transactions";
            return false;
        }
        TMemoryChains import(ALink);
        import.ParseBufer2(approval.arrayChainPairToBytes(), false);
        if (!import.SetNewBlocks(error) || !error.empty()) {
            if (error.empty()) error = "the import failed";
            return false;
        }
        return true;
    }
    ~TCheckChains() {
        core.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

TCheckChains& Chains() {
    static TCheckChains chains;
    return chains;
}

using bench::QuietConsole;

void BM_Check_Blocks(benchmark::State& state) {
    TCheckChains& c = Chains();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    TBlockChainInquiries& facade = c.core->Inquiries();
    const uint64_t last = c.core->LinkChain().MainChain->GetLastBlockID();
    QuietConsole quiet;
    for (auto _ : state)
        if (!facade.CheckBlocks(2, last)) state.SkipWithError("the check failed");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (last - 1)));
}
BENCHMARK(BM_Check_Blocks)->Unit(benchmark::kMillisecond);

void BM_Check_RsaOnly(benchmark::State& state) {
    TCheckChains& c = Chains();
    if (!c.error.empty()) {
        state.SkipWithError(c.error.c_str());
        return;
    }
    for (auto _ : state)
        for (const TSignedHash& sign : c.signs)
            benchmark::DoNotOptimize(RSADecrypt(c.wallet.PubKey.View(), sign.View()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (c.signs.size() / 2)));
}
BENCHMARK(BM_Check_RsaOnly)->Unit(benchmark::kMillisecond);

}  // namespace
