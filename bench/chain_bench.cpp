#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AppCore/Paths.h"
#include "BenchPaths.h"
#include "chain/ChainFile.h"
#include "chain/TransferChain.h"
#include "platform/File.h"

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

// Batches of range(0) transfer blocks of 226 bytes written to the transfer
// chain as an approved batch is written (WriteApprovedBlock, then Flush):
// data file, index file, balances index and its state, with the checkpoints
// that fall on the batches run. Every sync is counted (syncs_per_batch).
void BM_Chain_Append(benchmark::State& state) {
    const auto batch = static_cast<size_t>(state.range(0));
    BenchFolder dir("append");
    const auto savedPaths = Paths.load();
    Paths = std::make_shared<bench::TBenchPaths>(dir.File(""));
    const auto open = [&] {
        std::filesystem::create_directories(dir.File("chain"));
        return std::make_unique<TTransferChain>();
    };
    auto chain = open();
    TTransferTrxV0 t;
    t.TransferInfo.TokenID = 1;
    t.TransferInfo.Amount = 3;
    TTransferBlockV1 block(t, THash{});
    block.Header.TypeBlock = TTypesChain::Transfers;
    uint64_t syncs = 0, k = 0;
    platform::SetFileFaultHook([&](platform::FileOp op, const std::string&) {
        syncs += op == platform::FileOp::Sync;
        return 0;
    });
    for (auto _ : state) {
        for (size_t i = 0; i < batch; ++i) {
            // From the issuer to 1000 accounts in turn: new pairs first, then
            // changed balances. The header carries the block's number; the
            // hash and signature are the writer's work, not the storage's.
            block.Trx.TransferInfo.DirectTo = 1 + k++ % 1000;
            block.Header.IDBlock = chain->GetLastBlockID() + 1;
            if (!chain->WriteApprovedBlock(block)) state.SkipWithError("append failed");
        }
        if (!chain->Flush()) state.SkipWithError("flush failed");
        if (chain->GetLastBlockID() * kImage > (uint64_t{512} << 20)) {  // well inside the offset limit
            state.PauseTiming();
            const uint64_t counted = syncs;
            chain.reset();
            dir.Clear();
            chain = open();
            syncs = counted;
            state.ResumeTiming();
        }
    }
    platform::SetFileFaultHook(nullptr);
    chain.reset();
    Paths = savedPaths;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * batch));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch * kImage));
    state.counters["syncs_per_batch"] = static_cast<double>(syncs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Chain_Append)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
