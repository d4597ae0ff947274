/*
 * Times Base58 encoding and decoding of the same generated bytes at three sizes. The text to
 * decode is made before the loop, so its encoding is not timed.
 */
#include <benchmark/benchmark.h>

#include "AppCore/CryptoCore/Base58.h"

namespace {

TBytes Sample(size_t n) {
    TBytes b(n);
    // The cast keeps the low byte: i = 2 gives 269, stored as 13.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 131 + 7);
    return b;
}

void BM_Base58_Encode(benchmark::State& state) {
    const TBytes b = Sample(static_cast<size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(BytesEncodeBase58(b));
}
BENCHMARK(BM_Base58_Encode)->Arg(32)->Arg(96)->Arg(424);

void BM_Base58_Decode(benchmark::State& state) {
    const std::string text = BytesEncodeBase58(Sample(static_cast<size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(BytesDecodeBase58(text));
}
BENCHMARK(BM_Base58_Decode)->Arg(32)->Arg(96)->Arg(424);

}  // namespace
