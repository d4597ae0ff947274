// The initial speaker's intake of transfers on real files, 64 in flight from
// 4 submitter threads, each answer given once its blocks are on the disk;
// against the RSA operations each transfer needs alone: the check of its
// signature, and private-key ones for its block's range statement, its main
// record and the main block's range statement.
#include <benchmark/benchmark.h>

#include <span>
#include <thread>
#include <vector>

#include "AppCore/CryptoCore/Sha256.h"
#include "BenchNode.h"
#include "chain/Signing.h"
#include "platform/Clock.h"

namespace {

constexpr int kThreads = 4;
constexpr int kInFlight = 16;  // per thread: 64 in all
constexpr int kRounds = 16;    // per thread and iteration

void BM_Speaker_GroupIntake(benchmark::State& state) {
    const auto savedPaths = Paths.load();
    {
        const TWallet wallet = TWallet::Create();
        bench::TBenchNode node(".");  // real files, synced
        if (!bench::FundAccountOne(node, wallet, uint64_t{1} << 40)) state.SkipWithError("no account");
        NodeState = TNodeState::Speaker;
        ProgramArgs = {"init"};
        WalletID = 1;
        const int64_t now = platform::UnixSecondsNow();
        for (auto _ : state) {
            state.PauseTiming();
            std::vector<std::vector<TBytes>> records(kThreads);
            for (int t = 0; t < kThreads; ++t)
                for (int i = 0; i < kRounds * kInFlight; ++i) {
                    TTransferTrxV0 trx;
                    trx.TransferInfo = {{}, now, 1, static_cast<uint64_t>(2 + i % 50), 1, 1};
                    trx.SignTrx(wallet);
                    records[t].push_back(trx.ToBytes());
                }
            state.ResumeTiming();
            std::vector<std::thread> threads;
            std::atomic<int> refused{0};
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    std::vector<TBlockChainInquiries::TTrxRequest> requests(kInFlight);
                    for (int round = 0; round < kRounds; ++round) {
                        for (int i = 0; i < kInFlight; ++i)
                            requests[i] = {TTypesChain::Transfers, records[t][round * kInFlight + i], &wallet};
                        node.Facade().SetTrxCacheChains(requests);
                        for (const auto& r : requests) refused += !r.Taken;
                    }
                });
            for (std::thread& th : threads) th.join();
            if (refused > 0) state.SkipWithError("transfers were refused");
        }
        NodeState = TNodeState::Validator;
        ProgramArgs = {};
    }
    Paths = savedPaths;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kThreads * kRounds * kInFlight);
}
BENCHMARK(BM_Speaker_GroupIntake)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Speaker_RsaOnly(benchmark::State& state) {
    const TWallet wallet = TWallet::Create();
    const THash digest = Sha256Hash(TBytes{1, 2, 3});
    TSignedHash sign;
    SignDigest(wallet.PrivKey.View(), digest, sign);
    constexpr int kTransfers = kThreads * kRounds * kInFlight;
    for (auto _ : state) {
        for (int i = 0; i < kTransfers; ++i) {
            benchmark::DoNotOptimize(CheckDigest(wallet.PubKey.View(), digest, sign));
            for (int k = 0; k < 3; ++k) {
                TSignedHash s;
                benchmark::DoNotOptimize(SignDigest(wallet.PrivKey.View(), digest, s));
            }
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransfers);
}
BENCHMARK(BM_Speaker_RsaOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
