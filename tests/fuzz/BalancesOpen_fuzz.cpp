// The balances index opened from arbitrary files beside an intact transfer
// chain: opening never crashes, and whatever it opens to, it keeps: closing
// and opening again gives the same balances. Balances whose files do not say
// which transfers they hold are built again from the chain.
//
// Input: two 16-bit little-endian lengths, the balances data file and the
// balances index file of those lengths, the rest the state file.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "AppCore/Paths.h"
#include "chain/TransferChain.h"
#include "FuzzFolder.h"

namespace {

// The chain's files, written once: five transfers of token 1.
struct TIntactChain {
    TBytes data, index;
    std::vector<TBalancesIndex> replay;
};

const TIntactChain& Intact() {
    static const TIntactChain intact = [] {
        WorkPath = FuzzFolder().string();
        Paths = PathsForNet(TNET::TESTNET);
        std::filesystem::create_directories(Paths.load()->GetPathBlockChain());
        TIntactChain c;
        {
            TTransferChain chain;
            const uint64_t moves[][3] = {{0, 1, 100}, {0, 2, 50}, {1, 3, 30}, {2, 1, 10}, {0, 4, 7}};
            for (const auto& m : moves) {
                TTransferTrxV0 t;
                t.TransferInfo.DirectFrom = m[0];
                t.TransferInfo.DirectTo = m[1];
                t.TransferInfo.Amount = m[2];
                t.TransferInfo.TokenID = 1;
                TTransferBlockV1 b(t, THash{});
                TSignedHash s;
                if (!b.SignBlock3(1, TPrivateKey{}, chain.GetLastBlockHash(), chain.GetLastBlockID(), s) ||
                    !chain.WriteApprovedBlock(b))
                    std::abort();
            }
            if (!chain.Flush()) std::abort();
            c.replay = chain.FastIndex().Entries();
        }
        const std::string file = Paths.load()->GetPathBlockChain() + "/TransfersChain";
        c.data = ReadWhole(file);
        c.index = ReadWhole(file + "Index");
        return c;
    }();
    return intact;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TIntactChain& intact = Intact();
    TByteView in(data, size);
    const size_t dataLen = TakeLength(in), indexLen = TakeLength(in);
    const TByteView balances = TakeFront(in, dataLen), balancesIndex = TakeFront(in, indexLen);
    const std::string chain = Paths.load()->GetPathBlockChain() + "/TransfersChain";
    const std::string fast = Paths.load()->GetPathFastIndex() + "/TransfersChain";
    WriteWhole(chain, intact.data);
    WriteWhole(chain + "Index", intact.index);
    WriteWhole(fast, balances);
    WriteWhole(fast + "Index", balancesIndex);
    WriteWhole(fast + "State", in);

    // Only a finished state lets the stored balances stand.
    const bool finished = in.size() == 9 && in[8] == 1;
    std::vector<TBalancesIndex> opened;
    try {
        TTransferChain c;
        if (c.GetLastBlockID() != 5) std::abort();
        opened = c.FastIndex().Entries();
        if (!finished && opened != intact.replay) std::abort();  // built again from the chain
    } catch (const std::exception&) {
        return 0;
    }
    TTransferChain again;
    if (again.FastIndex().Entries() != opened) std::abort();
    return 0;
}
