// Lookups of the fast indexes at 10^3 and 10^6 records: the cost of a lookup
// should not grow with the number of records.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "chain/FastIndexAccount.h"
#include "chain/FastIndexBalances.h"

namespace {

// Both benchmarks declare the folder before the index, so the index is destroyed first and its
// files are removed only afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tevro-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer; path_ stays empty if
        // it fails.
        if (mkdtemp(tmpl.data())) path_ = tmpl;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

THash AddressOf(uint64_t i) {
    THash h;
    // Lowest byte first, so different numbers give different addresses: 258 gives data[0] = 2 and
    // data[1] = 1.
    for (size_t k = 0; k < 8; ++k) h.data[k] = static_cast<uint8_t>(i >> (8 * k));
    h.data[31] = 0xA5;  // distinct from the zero address
    return h;
}

void BM_Index_BalanceLookup(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    TempFolder dir;
    TFastIndexBalances idx("TransfersChain", dir.Path());
    for (uint64_t i = 1; i <= n; ++i) idx.SetData(i, 1 + i % 3, i, true);
    idx.Commit();
    idx.Checkpoint(n);
    uint64_t i = 0, sum = 0;
    for (auto _ : state) {
        // Each number follows from the last, and % n + 1 keeps it within the filled 1..n. With n =
        // 1000 it goes 2, then 524.
        i = (i * 2654435761u + 1) % n + 1;
        // The second key uses the same formula as the fill, so each lookup asks for a stored pair.
        sum += idx.GetBalance(i, 1 + i % 3);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Index_BalanceLookup)->Arg(1000)->Arg(1000000)->Unit(benchmark::kNanosecond);

void BM_Index_AccountByAddress(benchmark::State& state) {
    const auto n = static_cast<uint64_t>(state.range(0));
    TempFolder dir;
    TFastIndexAccount idx("AccountChain", dir.Path());
    for (uint64_t i = 1; i <= n; ++i) idx.SetData(i, AddressOf(i));
    idx.Commit();
    idx.Checkpoint();
    uint64_t i = 0, sum = 0;
    for (auto _ : state) {
        i = (i * 2654435761u + 1) % n + 1;
        sum += idx.GetID(AddressOf(i));
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_Index_AccountByAddress)->Arg(1000)->Arg(1000000)->Unit(benchmark::kNanosecond);

}  // namespace
