// A chain opened from data and index files that a crash, a full disk or
// anything else left: opening never crashes; when it fails the data file is
// left as it was; when it opens, every block reads, and a block appended and
// flushed is there, byte for byte, after the chain is opened again.
//
// Input: a 16-bit little-endian length, that many bytes of the data file, the
// rest the index file (none at all when the input ends inside the data).
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "chain/ChainFile.h"
#include "chain/TransferBlock.h"
#include "FuzzFolder.h"

namespace {

TBytes Genesis() {
    TBytes g(226, 0);
    g[8] = static_cast<uint8_t>(TTypesChain::Transfers);
    for (size_t i = 10; i < 42; ++i) g[i] = 1;
    return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TByteView in(data, size);
    const size_t dataLen = TakeLength(in);
    const bool withIndex = in.size() > dataLen;
    const TByteView dataFile = TakeFront(in, dataLen);
    const std::string path = (FuzzFolder() / "TransfersChain").string();
    std::error_code ec;
    std::filesystem::remove(path + "Index", ec);
    WriteWhole(path, dataFile);
    if (withIndex) WriteWhole(path + "Index", in);

    const TBytes genesis = Genesis();
    std::unique_ptr<TChainFile> chain;
    try {
        chain = std::make_unique<TChainFile>(path, genesis);
    } catch (const std::exception&) {
        if (ReadWhole(path) != TBytes(dataFile.begin(), dataFile.end())) std::abort();  // nothing cut
        return 0;
    }
    const uint64_t last = chain->GetLastBlockNumber();
    if (last == UINT64_MAX) std::abort();  // never a chain without block 0
    TBytes image;
    for (uint64_t n = 0; n <= last; ++n)
        if (!chain->TryRead(static_cast<int64_t>(n), image)) std::abort();

    THeader h;
    h.IDBlock = last + 1;
    h.TypeBlock = TTypesChain::Transfers;
    const TBytes next = h + TBytes(104, 0x5A);
    if (!chain->TryWrite(next, h) || !chain->Flush()) return 0;  // a data file near its size limit
    chain.reset();
    try {
        chain = std::make_unique<TChainFile>(path, genesis);
    } catch (const std::exception&) {
        std::abort();
    }
    if (chain->GetLastBlockNumber() != last + 1 || !chain->TryRead(-1, image) || image != next) std::abort();
    return 0;
}
