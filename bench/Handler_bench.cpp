// The command handler's peer paths against the facade calls they wrap:
// serving a download (type 7) against exporting the same ranges, applying the
// batches (type 8) against importing them, and taking transfers (type 13)
// on a validator against the intake alone.
#include <benchmark/benchmark.h>

#include <thread>

#include "AppCore/Config.h"
#include "AppCore/Controller/HandlerAdapters.h"
#include "AppCore/Controller/HandlerCore.h"
#include "AppCore/PacketCodes.h"
#include "BenchNode.h"
#include "net/Packet.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "support/HandlerStubs.h"
#include "support/MainThread.h"
#include "support/NullClient.h"

namespace {

constexpr uint64_t kMainBlocks = 5000;
constexpr int kTransfers = 1000;

// A connection that takes every packet and, like a connection whose log is
// off, writes no log lines.
class Sink : public TNullClient {
public:
    // The flag is what GetMain reports: true for the upstream that delivers batches, false for the
    // peers that ask for blocks or send transfers.
    explicit Sink(bool AMain) : main(AMain) {}
    int32_t GetConnectID() const override { return 1; }
    bool GetMain() const override { return main; }
    // Reports each packet as sent in full. The counter takes the data alone, without the 4 added
    // to the result, and runs on over the whole life of the sink.
    int32_t SendMessage(TByteView AData) override {
        bytes += AData.size();
        return static_cast<int32_t>(AData.size() + 4);
    }
    bool Logging() const override { return false; }
    std::string GetIP() const override { return "10.0.0.1"; }
    uint16_t GetPort() const override { return 1; }
    const bool main;
    uint64_t bytes = 0;
};

// A handler over a node, with its main thread running.
struct THandlerRig {
    // Members are destroyed in reverse order, so the order here matters: the runner stops first,
    // then the handler goes, and only then the queue and the adapters the handler was built from.
    THandlerChainAdapter chain;
    TNullHandlerNet net;
    TNullHandlerWallet wallets;
    TNullUI ui;
    TConfig config;
    platform::MainQueue queue;
    std::shared_ptr<THandlerCore> handler;
    TMainThread runner{queue, std::chrono::milliseconds(2)};  // stops before the handler goes

    // The chain adapter is built on the node's own facade, so a rig is destroyed before its node.
    THandlerRig(bench::TBenchNode& node, TWalletCore& walletCore) : chain(node.Facade(), walletCore) {
        handler = THandlerCore::Create(HandlerParts(chain, net, nullptr, wallets, ui, config, queue));
    }
};

// A serving node of kMainBlocks main blocks, the batches a download from 0
// gets, and kTransfers signed transfers a validator takes.
struct TSource {
    TWallet wallet = TWallet::Create();
    TWalletCore walletCore;  // no wallet open: a validator takes transfers without one
    std::unique_ptr<bench::TBenchNode> node;
    std::vector<std::pair<uint64_t, uint64_t>> ranges;
    std::vector<TBytes> batches;
    std::vector<TBytes> transfers;
    std::vector<TBytes> transferPackets;  // the same as type 13 packets

    // The order of steps matters: account 1 must be funded before its transfers can be approved,
    // and the chain must be complete before it is cut into ranges. The transfers signed at the end
    // stay out of this node and are kept for the validator runs.
    TSource() {
        node = std::make_unique<bench::TBenchNode>("/dev/shm");
        if (!bench::FundAccountOne(*node, wallet, uint64_t{1} << 40)) throw std::runtime_error("no account");
        const int64_t now = platform::UnixSecondsNow();
        // Each round caches 500 transfers, approves them and imports the result into the same
        // node, which moves the last block on. The round number goes into the amount, so a later
        // round's transfers differ from those of earlier rounds.
        for (int round = 0; node->Link().GetLastIDBlock(TTypesChain::Main) < kMainBlocks; ++round) {
            for (int i = 0; i < 500; ++i)
                node->Link().TransfersChain->SetBlock(bench::TransferImage(wallet, 2 + i % 50, 1 + round, now));
            TMemoryChains approval(node->Link());
            std::string error;
            // Approving nothing is an error here, because the chain would not grow and the loop
            // would never reach its end.
            if (approval.ApproveAllCachedToBytes(1, wallet.PrivKey, error) <= 0) throw std::runtime_error(error);
            if (!node->Import(approval.arrayChainPairToBytes())) throw std::runtime_error("approval not written");
        }
        // The last round may go past kMainBlocks, so the real end of the chain is read back.
        const uint64_t last = node->Link().GetLastIDBlock(TTypesChain::Main);
        // Both ends of a range are included, hence the minus one, and the last range is cut at the
        // end of the chain. If BatchBlocks were 500 and the last block 1002, the ranges would be 0
        // to 499, 500 to 999 and 1000 to 1002.
        for (uint64_t first = 0; first <= last; first += THandlerCore::BatchBlocks) {
            const uint64_t end = std::min(last, first + THandlerCore::BatchBlocks - 1);
            ranges.push_back({first, end});
            TMemoryChains batch(node->Link());
            batches.push_back(batch.GetBlocksIntervalToBytes(first, end));
        }
        // Amounts run from 1 to 1000, so no two transfers are alike. Together they come to 500500
        // units, far below the 2^40 that account 1 is funded with. Each is kept both as a bare
        // record, for the intake alone, and as a packet, for the handler.
        for (int i = 0; i < kTransfers; ++i) {
            TTransferTrxV0 t;
            t.TransferInfo.DateTimeUnix = now;
            t.TransferInfo.DirectFrom = 1;
            t.TransferInfo.DirectTo = 2 + i % 50;
            t.TransferInfo.Amount = 1 + i;
            t.TransferInfo.TokenID = 1;
            t.SignTrx(wallet);
            transfers.push_back(t.ToBytes());
            transferPackets.push_back(TPacket::CreatePacket(CMD_REQUEST_NEW_TRANSFER, transfers.back()).ToBytes());
        }
    }
};

// Built on the first call and then shared by the benchmarks. Building it also points Paths at the
// serving node's folder and leaves NodeState at Validator.
TSource& Source() {
    static TSource source;
    return source;
}

void BM_Handler_ServeBlocks(benchmark::State& state) {
    TSource& source = Source();
    THandlerRig rig(*source.node, source.walletCore);
    auto sink = std::make_shared<Sink>(false);
    const TBytes request = TPacket::CreatePacket(CMD_REQUEST_GET_BLOCK_FROM, uint64_t{0}).ToBytes();
    for (auto _ : state) rig.handler->HandleReceiveTCPData(sink, request);
    // The sink has already added up the bytes of all passes, so the total is not multiplied by the
    // iterations.
    state.SetBytesProcessed(static_cast<int64_t>(sink->bytes));
}
BENCHMARK(BM_Handler_ServeBlocks)->Unit(benchmark::kMillisecond);

// Reads the ranges that were worked out for the batches straight from the facade, with no request,
// handler or connection. Its byte rate can be set against that of serving.
void BM_Handler_ExportOnly(benchmark::State& state) {
    TSource& source = Source();
    uint64_t bytes = 0;
    for (auto _ : state)
        for (const auto& [first, last] : source.ranges)
            bytes += source.node->Facade().GetBlocksIntervalToBytes(first, last).size();
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Handler_ExportOnly)->Unit(benchmark::kMillisecond);

// The folders of a node with no log folder: its batches write no log lines.
class NoLogPaths : public bench::TBenchPaths {
public:
    using bench::TBenchPaths::TBenchPaths;
    std::string GetPathLog() const override { return {}; }
};

// The same export with no log lines at all.
void BM_Handler_ExportWithoutLog(benchmark::State& state) {
    TSource& source = Source();
    const auto savedPaths = Paths.load();
    Paths = std::make_shared<NoLogPaths>(std::filesystem::path(savedPaths->GetPathBlockChain()).parent_path().string());
    uint64_t bytes = 0;
    for (auto _ : state)
        for (const auto& [first, last] : source.ranges)
            bytes += source.node->Facade().GetBlocksIntervalToBytes(first, last).size();
    Paths = savedPaths;
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_Handler_ExportWithoutLog)->Unit(benchmark::kMillisecond);

// Every pass starts with a new node, since the batches begin at block 0 and must extend the chain
// in order. Creating and removing the node is not timed.
void BM_Handler_ApplyBlocks(benchmark::State& state) {
    TSource& source = Source();
    std::vector<TBytes> packets;
    for (const TBytes& b : source.batches) packets.push_back(TPacket::CreatePacket(CMD_RESPONSE_GET_BLOCK_FROM, b).ToBytes());
    // Taken after Source(), whose first call changes Paths too. Saved before it, the value put
    // back at the end could be the one from before the serving node existed.
    const auto savedPaths = Paths.load();
    auto upstream = std::make_shared<Sink>(true);
    for (auto _ : state) {
        state.PauseTiming();
        auto node = std::make_unique<bench::TBenchNode>("/dev/shm");
        auto rig = std::make_unique<THandlerRig>(*node, source.walletCore);
        // Funding an account leaves NodeState at Validator, so the role for taking batches is set
        // here, before the first frame arrives.
        NodeState = TNodeState::FullNode;
        // The frames as the network hands them over: moved in, not copied.
        std::vector<TBytes> frames = packets;
        state.ResumeTiming();
        // Moving empties only this pass's copies; the packets remain for the next pass.
        for (TBytes& p : frames) rig->handler->HandleReceiveTCPData(upstream, std::move(p));
        state.PauseTiming();
        // The calls above give no result to test, so success is judged by the chain: its last
        // block must be the end of the last range.
        if (node->Link().GetLastIDBlock(TTypesChain::Main) != source.ranges.back().second)
            state.SkipWithError("not every batch was applied");
        // The rig goes first, so that its thread and handler are gone before the node closes its
        // chains and removes its folder.
        rig.reset();
        node.reset();
        state.ResumeTiming();
    }
    Paths = savedPaths;
}
// The count is fixed at 5, which also limits how often the untimed setup is repeated.
BENCHMARK(BM_Handler_ApplyBlocks)->Unit(benchmark::kMillisecond)->Iterations(5);

// Gives the same batches in the same order to the facade of a new node, without packets or a
// handler. What ApplyBlocks takes beyond this is the handler's share.
void BM_Handler_ImportOnly(benchmark::State& state) {
    TSource& source = Source();
    const auto savedPaths = Paths.load();
    for (auto _ : state) {
        state.PauseTiming();
        auto node = std::make_unique<bench::TBenchNode>("/dev/shm");
        state.ResumeTiming();
        for (const TBytes& b : source.batches) {
            std::string error;
            if (!node->Facade().SetNewBlocks(b, error)) state.SkipWithError(error.c_str());
        }
        state.PauseTiming();
        node.reset();
        state.ResumeTiming();
    }
    Paths = savedPaths;
}
BENCHMARK(BM_Handler_ImportOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// A fresh validator holding account 1, for each run of the transfers.
template <class Take>
void RunTransfers(benchmark::State& state, const std::vector<TBytes>& items, Take&& take) {
    TSource& source = Source();
    const auto savedPaths = Paths.load();
    for (auto _ : state) {
        state.PauseTiming();
        auto node = std::make_unique<bench::TBenchNode>("/dev/shm");
        // The node must be funded with the source's wallet, because the transfers were signed with
        // its key. The call also sets NodeState back to Validator, which matters after ApplyBlocks
        // has left it at FullNode.
        if (!bench::FundAccountOne(*node, source.wallet, uint64_t{1} << 40)) state.SkipWithError("no account");
        auto rig = std::make_unique<THandlerRig>(*node, source.walletCore);
        // The callback may move the items out, so it gets fresh copies, made while the timer is
        // paused.
        std::vector<TBytes> copies = items;
        state.ResumeTiming();
        take(*node, *rig, copies);
        state.PauseTiming();
        // Both ways of intake end in the transfer cache, so one count serves for both: a refused
        // or lost transfer leaves it below 1000.
        if (node->Link().ChainOf(TTypesChain::Transfers)->GetCacheCount() != static_cast<size_t>(kTransfers))
            state.SkipWithError("not every transfer was taken");
        rig.reset();
        node.reset();
        state.ResumeTiming();
    }
    Paths = savedPaths;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTransfers);
}

void BM_Handler_TransferIntake(benchmark::State& state) {
    auto peer = std::make_shared<Sink>(false);
    RunTransfers(state, Source().transferPackets, [&](bench::TBenchNode&, THandlerRig& rig, std::vector<TBytes>& packets) {
        for (TBytes& p : packets) rig.handler->HandleReceiveTCPData(peer, std::move(p));
    });
}
BENCHMARK(BM_Handler_TransferIntake)->Unit(benchmark::kMillisecond)->Iterations(10);

// Hands the bare records to the facade. The rig is still created, though unused, so both intake
// benchmarks run under the same setup.
void BM_Handler_IntakeOnly(benchmark::State& state) {
    RunTransfers(state, Source().transfers, [&](bench::TBenchNode& node, THandlerRig&, std::vector<TBytes>& transfers) {
        uint64_t count = 0;
        for (const TBytes& t : transfers)
            node.Facade().SetTrxCacheChain(TTypesChain::Transfers, t, Source().wallet, count);
    });
}
BENCHMARK(BM_Handler_IntakeOnly)->Unit(benchmark::kMillisecond)->Iterations(10);


}  // namespace
