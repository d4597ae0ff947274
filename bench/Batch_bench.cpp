// Import of a downloaded batch of 501 transfer pairs, as a full node gets it
// from the initial speaker (every block signed on its own): reading and
// sealing check, the checks of both blocks of every pair, the writes and the
// flush of each chain, and the check of the chain that follows the download.
// Against the three public-key operations per pair an import must make (the
// main block's range statement and record signature, the transfer's range
// statement).
#include <benchmark/benchmark.h>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "AppCore/CryptoCore/RSAKeyContext.h"
#include "BenchNode.h"
#include "QuietConsole.h"
#include "chain/MainBlock.h"
#include "chain/Signing.h"
#include "platform/Clock.h"

namespace {

constexpr int kPairs = 501;

// The initial speaker's chains: account 1 with its token, then kPairs
// transfers, each approved at intake and registered in the main chain. The
// base batch holds the chains up to the transfers, the batch the kPairs
// pairs after them, both exported as a download serves them.
struct TBatchSource {
    TWallet wallet = TWallet::Create();
    TBytes base;
    TBytes batch;
    uint64_t baseLast = 0;

    TBatchSource() {
        bench::TBenchNode node("/dev/shm");
        if (!bench::FundAccountOne(node, wallet, uint64_t{1} << 40)) throw std::runtime_error("no account");
        baseLast = node.Link().GetLastIDBlock(TTypesChain::Main);
        base = node.Export(0);
        const int64_t now = platform::UnixSecondsNow();
        NodeState = TNodeState::Speaker;
        ProgramArgs = {"init"};
        WalletID = 1;
        for (int i = 0; i < kPairs; ++i) {
            TTransferTrxV0 t;
            t.TransferInfo.DateTimeUnix = now;
            t.TransferInfo.DirectFrom = 1;
            t.TransferInfo.DirectTo = 2 + i % 50;
            t.TransferInfo.Amount = 1 + i % 7;
            t.TransferInfo.TokenID = 1;
            t.SignTrx(wallet);
            uint64_t count = 0;
            if (!node.Facade().SetTrxCacheChain(TTypesChain::Transfers, t.ToBytes(), wallet, count) || count != 1)
                throw std::runtime_error("a transfer was not approved");
        }
        NodeState = TNodeState::Validator;
        ProgramArgs = {};
        TMemoryChains exporter(node.Link());
        batch = exporter.GetBlocksIntervalToBytes(baseLast + 1, node.Link().GetLastIDBlock(TTypesChain::Main));
        if (batch.empty()) throw std::runtime_error("no batch");
    }
};

const TBatchSource& Source() {
    static const TBatchSource source;
    return source;
}

using bench::QuietConsole;

// The batch through the facade as the download applies it, then the check
// of the new main blocks that follows once the counts match.
void BM_Batch_Import(benchmark::State& state) {
    const TBatchSource& source = Source();
    const std::string base = state.range(0) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    const auto savedPaths = Paths.load();
    QuietConsole quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto node = std::make_unique<bench::TBenchNode>(base);
        std::string error;
        if (!node->Facade().SetNewBlocks(source.base, error)) state.SkipWithError("the base batch was refused");
        if (!node->Facade().CheckBlocks(0, source.baseLast)) state.SkipWithError("the base check failed");
        state.ResumeTiming();
        if (!node->Facade().SetNewBlocks(source.batch, error)) state.SkipWithError("the batch was refused");
        const uint64_t last = node->Link().GetLastIDBlock(TTypesChain::Main);
        if (!node->Facade().CheckBlocks(source.baseLast, last)) state.SkipWithError("the check failed");
        state.PauseTiming();
        if (last != source.baseLast + kPairs) state.SkipWithError("not every pair was written");
        node.reset();
        state.ResumeTiming();
    }
    Paths = savedPaths;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
    state.SetLabel(state.range(0) == 0 ? "tmpfs" : "disk");
}
BENCHMARK(BM_Batch_Import)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Batch_SignatureCheckOnly(benchmark::State& state) {
    const TBatchSource& source = Source();
    // The blocks of the batch, read once outside the timing.
    TMemoryChains reader(TLinkChain{});
    reader.ParseBufer2(source.batch, true);
    const auto& pairs = reader.arrayChainPair();
    const TByteView key = source.wallet.PubKey.View();
    for (auto _ : state) {
        for (const TChainPair& pair : pairs) {
            const auto& main = static_cast<const TMainBlockV0&>(*pair.MainBlock());
            benchmark::DoNotOptimize(RSADecrypt(key, main.Header.Sign.View()));
            benchmark::DoNotOptimize(CheckPayload(key, main.Trx.MainInfo, main.Trx.OwnerSign));
            benchmark::DoNotOptimize(RSADecrypt(key, pair.ChainBlock()->Header.Sign.View()));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
}
BENCHMARK(BM_Batch_SignatureCheckOnly)->Unit(benchmark::kMillisecond);

// The same checks with the key parsed once into its context, as the import
// keeps it per account.
void BM_Batch_SignatureCheckParsed(benchmark::State& state) {
    const TBatchSource& source = Source();
    TMemoryChains reader(TLinkChain{});
    reader.ParseBufer2(source.batch, true);
    const auto& pairs = reader.arrayChainPair();
    const TRSAPublicKeyContext key = TRSAPublicKeyContext::FromBytes(source.wallet.PubKey.View());
    for (auto _ : state) {
        for (const TChainPair& pair : pairs) {
            const auto& main = static_cast<const TMainBlockV0&>(*pair.MainBlock());
            benchmark::DoNotOptimize(key.Decrypt(main.Header.Sign.View()));
            benchmark::DoNotOptimize(CheckPayload(key, main.Trx.MainInfo, main.Trx.OwnerSign));
            benchmark::DoNotOptimize(key.Decrypt(pair.ChainBlock()->Header.Sign.View()));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPairs);
}
BENCHMARK(BM_Batch_SignatureCheckParsed)->Unit(benchmark::kMillisecond);

}  // namespace
