// Approval of a batch of 1000 signed transfers: balance rule, block signing,
// appends, balances updates and the flush of the batch.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>

#include "AppCore/Paths.h"
#include "BenchNode.h"
#include "chain/TransferChain.h"
#include "wallet/WalletTypes.h"

namespace {

void BM_Transfer_Approve(benchmark::State& state) {
    // Optional, so the folder can be made inside the try block and still live until the function
    // ends.
    std::optional<bench::TBenchFolder> folder;
    try {
        folder.emplace(std::filesystem::temp_directory_path().string());
    } catch (const std::exception&) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Paths is shared by the whole process. It is swapped before the chain is made and put back
    // after the chain's scope has ended.
    const auto savedPaths = Paths.load();
    Paths = std::make_shared<bench::TBenchPaths>(folder->Dir());
    const TWallet wallet = TWallet::Create();
    {
        TTransferChain chain;
        // 100 funded senders.
        for (uint64_t a = 1; a <= 100; ++a) {
            TTransferTrxV0 t;
            t.TransferInfo.DirectTo = a;
            // Each sender sends ten transfers of at most 10 in a batch, so 100 at most, and 2^30
            // lasts for over ten million batches.
            t.TransferInfo.Amount = 1u << 30;
            t.TransferInfo.TokenID = 1;
            chain.SetBlock(TTransferBlockV1(t, THash{}).GetData());
        }
        // The funding is approved before the loop, so the senders have balances to spend.
        chain.ApproveBlocks(wallet);
        uint64_t k = 0;
        for (auto _ : state) {
            // Building, signing and queueing are left out of the time; only ApproveBlocks is
            // measured.
            state.PauseTiming();
            for (int i = 0; i < 1000; ++i, ++k) {
                TTransferTrxV0 t;
                t.TransferInfo.DirectFrom = 1 + k % 100;
                // Sender and receiver never coincide: for k = 5 they are 6 and 39.
                t.TransferInfo.DirectTo = 1 + (k * 7 + 3) % 1000;
                t.TransferInfo.Amount = 1 + k % 10;
                t.TransferInfo.TokenID = 1;
                t.SignTrx(wallet);
                chain.SetBlock(TTransferBlockV1(t, THash{}).GetData());
            }
            state.ResumeTiming();
            benchmark::DoNotOptimize(chain.ApproveBlocks(wallet));
        }
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
    }
    Paths = savedPaths;
}
BENCHMARK(BM_Transfer_Approve)->Unit(benchmark::kMillisecond);

}  // namespace
