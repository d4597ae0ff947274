#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "AppCore/Logs.h"

namespace {

void BM_Logs_DoAlert(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("tevro_bench_log_" + std::to_string(::getpid()));
    {
        TLogs log("Bench", dir.string());
        for (auto _ : state) log.DoAlert("TBench.Run", "a line of about the usual length for the node's logs");
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Logs_DoAlert);

// The lines of one HTTP request (seventeen) gathered by a batch: one file
// check and one write for all of them. Items are lines.
void BM_Logs_DoAlertBatched(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("tevro_bench_logb_" + std::to_string(::getpid()));
    {
        TLogs log("Bench", dir.string());
        for (auto _ : state) {
            const TLogBatch batch(log);
            for (int i = 0; i < 17; ++i) log.DoAlert("TBench.Run", "a line of about the usual length for the node's logs");
        }
        state.SetItemsProcessed(state.iterations() * 17);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Logs_DoAlertBatched);

}  // namespace
