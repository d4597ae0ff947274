#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "chain/ChainFile.h"

// Chain files in a folder of the system's temporary folder (TMPDIR); compare
// with `dd if=/dev/zero of=FILE bs=1M count=512 conv=fdatasync` there.
namespace {

constexpr size_t kImage = 226;  // a transfer block image

TBytes Image(uint64_t n) {
    THeader h;
    h.IDBlock = n;
    h.TypeBlock = TTypesChain::Transfers;
    TBytes rec(kImage - THeader::Size, static_cast<uint8_t>(n));
    return h + TByteView(rec);
}

class BenchFolder {
public:
    explicit BenchFolder(const std::string& what)
        : path_(std::filesystem::temp_directory_path() /
                ("tevro_bench_chain_" + what + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~BenchFolder() { std::filesystem::remove_all(path_); }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Clear() {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }

private:
    std::filesystem::path path_;
};

// Batches of range(0) images, each batch appended and flushed to disk (data,
// then index), as one approved batch is written.
void BM_Chain_Append(benchmark::State& state) {
    const auto batch = static_cast<size_t>(state.range(0));
    BenchFolder dir("append");
    const std::string path = dir.File("TransfersChain");
    auto file = std::make_unique<TChainFile>(path, Image(0));
    const TBytes image = Image(1);
    const THeader header = *THeader::FromBytes(image);
    uint64_t stored = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < batch; ++i)
            if (!file->TryWrite(image, header)) state.SkipWithError("append failed");
        if (!file->Flush()) state.SkipWithError("flush failed");
        stored += batch;
        if (stored * kImage > (uint64_t{512} << 20)) {  // keep the file well inside its offset limit
            state.PauseTiming();
            file.reset();
            dir.Clear();
            file = std::make_unique<TChainFile>(path, Image(0));
            stored = 0;
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch * kImage));
}
BENCHMARK(BM_Chain_Append)->Arg(100)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One image read by its number, numbers spread over the whole chain.
void BM_Chain_ReadByNumber(benchmark::State& state) {
    const auto blocks = static_cast<uint64_t>(state.range(0));
    BenchFolder dir("read");
    const std::string path = dir.File("TransfersChain");
    {
        TChainFile file(path, Image(0));
        for (uint64_t n = 1; n < blocks; ++n) {
            const TBytes image = Image(n);
            file.TryWrite(image, *THeader::FromBytes(image));
        }
        file.Flush();
    }
    TChainFile file(path, Image(0));  // reopened: the index is loaded from its file
    std::mt19937_64 rng(7);
    std::vector<int64_t> numbers(4096);
    for (auto& n : numbers) n = static_cast<int64_t>(rng() % blocks);
    size_t i = 0;
    TBytes data;
    for (auto _ : state) {
        if (!file.TryRead(numbers[i++ & 4095], data)) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(data.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Chain_ReadByNumber)->Arg(1000)->Arg(100000)->Arg(1000000);

}  // namespace
