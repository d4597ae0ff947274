// Import of a downloaded batch of 501 transfer pairs: reading and sealing
// check, the checks of both blocks of every pair, the writes and the flush of
// each chain, against the three public-key operations per pair an import
// must make (the main block's range statement and record signature, the
// transfer's range statement).
#include <benchmark/benchmark.h>

#include "AppCore/CryptoCore/CryptoRSA.h"
#include "BenchNode.h"
#include "chain/MainBlock.h"
#include "chain/Signing.h"
#include "platform/Clock.h"

namespace {

constexpr int kPairs = 501;

// A node funded as the initial speaker, the export of its chains, and a
// batch of kPairs transfers approved by account 1.
struct TBatchSource {
    TWallet wallet = TWallet::Create();
    TBytes base;
    TBytes batch;

    TBatchSource() {
        bench::TBenchNode node("/dev/shm");
        if (!bench::FundAccountOne(node, wallet, uint64_t{1} << 40)) throw std::runtime_error("no account");
        base = node.Export(1);
        const int64_t now = platform::UnixSecondsNow();
        for (int i = 0; i < kPairs; ++i)
            node.Link().TransfersChain->SetBlock(bench::TransferImage(wallet, 2 + i % 50, 1 + i % 7, now));
        TMemoryChains approval(node.Link());
        std::string error;
        if (approval.ApproveAllCachedToBytes(1, wallet.PrivKey, error) != kPairs) throw std::runtime_error(error);
        batch = approval.arrayChainPairToBytes();
    }
};

const TBatchSource& Source() {
    static const TBatchSource source;
    return source;
}

void BM_Batch_Import(benchmark::State& state) {
    const TBatchSource& source = Source();
    const std::string base = state.range(0) == 0 ? "/dev/shm" : std::filesystem::temp_directory_path().string();
    const auto savedPaths = Paths.load();
    for (auto _ : state) {
        state.PauseTiming();
        auto node = std::make_unique<bench::TBenchNode>(base);
        if (!node->Import(source.base)) state.SkipWithError("the base batch was refused");
        state.ResumeTiming();
        if (!node->Import(source.batch)) state.SkipWithError("the batch was refused");
        state.PauseTiming();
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

}  // namespace
