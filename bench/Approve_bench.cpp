// An orator's approval of 1000 cached transfers into a batch, against the
// RSA operations it must make: a private-key one for each main record and a
// check of each transfer's signature.
#include <benchmark/benchmark.h>

#include "AppCore/CryptoCore/Sha256.h"
#include "BenchNode.h"
#include "chain/Signing.h"
#include "platform/Clock.h"

namespace {

constexpr int kTransfers = 1000;

// The images are signed once, before the loop. Each pass reloads the cache with the timer paused,
// then times the approval and the packing of its result into bytes. The batch is not imported, so
// no pass adds its blocks to the chain.
void BM_Approve_Transfers1000(benchmark::State& state) {
    // The TBenchNode constructor replaces the global Paths. The old value goes back only after the
    // inner scope has destroyed the node.
    const auto savedPaths = Paths.load();
    {
        const TWallet wallet = TWallet::Create();
        bench::TBenchNode node("/dev/shm");
        if (!bench::FundAccountOne(node, wallet, uint64_t{1} << 40)) state.SkipWithError("no account");
        // The transfers stay fresh however long the benchmark runs.
        platform::ManualClock clock(platform::UnixMillisNow());
        const int64_t now = platform::UnixSecondsNow();
        TArrayBytes images;
        // Recipients run from 2 to 51 and amounts from 1 to 7: i = 57 sends 2 units to account 9.
        for (int i = 0; i < kTransfers; ++i) images.push_back(bench::TransferImage(wallet, 2 + i % 50, 1 + i % 7, now));
        for (auto _ : state) {
            state.PauseTiming();
            for (const TBytes& image : images) node.Link().TransfersChain->SetBlock(image);
            state.ResumeTiming();
            TMemoryChains approval(node.Link());
            std::string error;
            if (approval.ApproveAllCachedToBytes(1, wallet.PrivKey, error) != kTransfers)
                state.SkipWithError("transfers were refused");
            benchmark::DoNotOptimize(approval.arrayChainPairToBytes());
        }
    }
    Paths = savedPaths;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransfers);
}
BENCHMARK(BM_Approve_Transfers1000)->Unit(benchmark::kMillisecond);

void BM_Approve_RsaOnly(benchmark::State& state) {
    const TWallet wallet = TWallet::Create();
    const THash digest = Sha256Hash(TBytes{1, 2, 3});
    TSignedHash sign;
    // Signed once here so that CheckDigest has a matching signature; the loop's own signatures go
    // to s. Each pass makes 1000 signatures and 1000 checks, one of each per item.
    SignDigest(wallet.PrivKey.View(), digest, sign);
    for (auto _ : state) {
        for (int i = 0; i < kTransfers; ++i) {
            TSignedHash s;
            benchmark::DoNotOptimize(SignDigest(wallet.PrivKey.View(), digest, s));
            benchmark::DoNotOptimize(CheckDigest(wallet.PubKey.View(), digest, sign));
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransfers);
}
BENCHMARK(BM_Approve_RsaOnly)->Unit(benchmark::kMillisecond);

}  // namespace
