// The cache exchange with 10^4 pending transfers: taking a buffer in against
// the signature checks it must make, and packing the caches against copying
// the buffer's bytes.
#include <benchmark/benchmark.h>

#include "BenchNode.h"
#include "chain/Signing.h"
#include "platform/Clock.h"

namespace {

constexpr int kTransfers = 10000;

// A funded node (account 1 of `wallet`) and 10^4 signed transfers of account
// 1, as images and as one cache-exchange buffer.
struct TCacheWorld {
    TWallet wallet = TWallet::Create();
    bench::TBenchNode node{"/dev/shm"};
    TArrayBytes images;
    TBytes buffer;

    TCacheWorld() {
        if (!bench::FundAccountOne(node, wallet, uint64_t{1} << 40)) throw std::runtime_error("no account");
        WalletID = 1;
        const int64_t now = platform::UnixSecondsNow();
        for (int i = 0; i < kTransfers; ++i) images.push_back(bench::TransferImage(wallet, 2 + i % 50, 1 + i, now));
        Fill();
        buffer = node.Facade().GetAllCacheTrx();
        if (buffer.empty()) throw std::runtime_error("nothing packed");
    }
    void Fill() {
        for (const TBytes& image : images) node.Link().TransfersChain->SetBlock(image);
    }
};

TCacheWorld& World() {
    static TCacheWorld world;
    return world;
}

void BM_Cache_SetAll(benchmark::State& state) {
    TCacheWorld& w = World();
    for (auto _ : state) {
        if (w.node.Facade().SetAllCacheTrx(w.buffer) != kTransfers) state.SkipWithError("not every item taken");
        state.PauseTiming();
        w.node.Link().TransfersChain->DoClearCache();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTransfers);
}
BENCHMARK(BM_Cache_SetAll)->Unit(benchmark::kMillisecond);

void BM_Cache_SignatureCheckOnly(benchmark::State& state) {
    TCacheWorld& w = World();
    std::vector<TTransferTrxV0> records;
    for (const TBytes& image : w.images)
        records.push_back(*TTransferTrxV0::FromBytes(TByteView(image).subspan(THeader::Size)));
    for (auto _ : state)
        for (const TTransferTrxV0& t : records)
            if (!CheckPayload(w.wallet.PubKey.View(), t.TransferInfo, t.OwnerSign)) state.SkipWithError("bad signature");
    state.SetItemsProcessed(state.iterations() * kTransfers);
}
BENCHMARK(BM_Cache_SignatureCheckOnly)->Unit(benchmark::kMillisecond);

void BM_Cache_GetAll(benchmark::State& state) {
    TCacheWorld& w = World();
    for (auto _ : state) {
        state.PauseTiming();
        w.Fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(w.node.Facade().GetAllCacheTrx());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(w.buffer.size()));
}
BENCHMARK(BM_Cache_GetAll)->Unit(benchmark::kMillisecond);

// Copying the buffer's bytes into a fresh array, as packing must at least.
void BM_Cache_Memcpy(benchmark::State& state) {
    const TBytes& source = World().buffer;
    for (auto _ : state) {
        TBytes copy(source.begin(), source.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_Cache_Memcpy)->Unit(benchmark::kMillisecond);

}  // namespace
