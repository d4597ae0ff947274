#include "chain/BlockChainCore.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

#include "AppCore/Finalization.h"
#include "AppCore/Logs.h"
#include "AppCore/Paths.h"
#include "chain/AccountChain.h"
#include "chain/CommissionChain.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "chain/VotingResultChain.h"
#include "platform/File.h"

namespace {

// The image size table answers each kind's genesis length: the index rebuild
// walks a data file by it.
template <class... TChains>
constexpr bool ImageSizesMatch() {
    // The fold joins one comparison per chain with &&, so a single kind whose table entry for
    // version 0 differs from its ImageSize stops the build at the static_assert below.
    return ((BlockSizeByType(TChains::BlockType::KindOfBlock, 0) ==
             static_cast<int64_t>(TChains::BlockType::ImageSize)) && ...);
}
static_assert(ImageSizesMatch<TMainChain, TAccountChain, TMultiSignChain, TVotingResultChain, TCommissionChain,
                              TTokensChain, TTransferChain, TMiningChain, TServiceChain, TServiceResultChain,
                              TMinedChain>());

}  // namespace

TBlockChainCore::TBlockChainCore() {
    RegisterFinalization<"BlockChain.Core">();
    try {
        const std::shared_ptr<IBasePaths> paths = Paths.load();
        if (!paths) throw std::runtime_error("no data folders are set for the running network");
        // The folder goes with its files: a first start, or a start after the
        // chains were deleted, creates it.
        const std::string folder = paths->GetPathBlockChain();
        if (folder.empty()) throw std::runtime_error("the chain folder of the running network is not known");
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw std::runtime_error(folder + ": " + ec.message());
        // Whole-file replacements (index rebuilds, the balances state) that a
        // kill interrupted leave their temporary files behind.
        for (const std::string& f : {folder, paths->GetPathFastIndex()})
            for (const std::string& name : platform::RemoveLeftoverTempFiles(f))
                BlockChainLogs.DoAlert("TBlockChainCore.Create", f + ": removed the unfinished file " +
                                                                     EscapeForLog(name));

        MainChain = std::make_unique<TMainChain>(ChainNames::Main);
        AccountsChain = std::make_unique<TAccountChain>(ChainNames::Accounts);
        MultiSignChain = std::make_unique<TMultiSignChain>(ChainNames::MultiSign);
        VotingResultChain = std::make_unique<TVotingResultChain>(ChainNames::VotingResult);
        CommissionChain = std::make_unique<TCommissionChain>(ChainNames::Commission);
        TokensChain = std::make_unique<TTokensChain>(ChainNames::Tokens);
        TransfersChain = std::make_unique<TTransferChain>(ChainNames::Transfers);
        MiningChain = std::make_unique<TMiningChain>(ChainNames::Mining);
        ServiceChain = std::make_unique<TServiceChain>(ChainNames::Service);
        ServiceResultChain = std::make_unique<TServiceResultChain>(ChainNames::ServiceResult);
        MinedChain = std::make_unique<TMinedChain>(ChainNames::Mined);

        FLinkChain = {MainChain.get(),     AccountsChain.get(), MultiSignChain.get(), VotingResultChain.get(),
                      CommissionChain.get(), TokensChain.get(),  TransfersChain.get(), MiningChain.get(),
                      ServiceChain.get(),  ServiceResultChain.get(), MinedChain.get()};
        FInquiries = std::make_unique<TBlockChainInquiries>(FLinkChain);
    } catch (const std::exception& e) {
        const std::string text = std::string("BlockChain files not exists. ERROR: ") + e.what();
        BlockChainLogs.DoError("TBlockChainCore.Create", text);
        Release();
        throw std::runtime_error(text);
    }
}

TBlockChainCore::~TBlockChainCore() { Release(); }

void TBlockChainCore::Release() {
    // Users go before what they use: the facade was built on the table, and the table points at
    // the chains. Resetting an empty pointer does nothing, so this also works on a core that was
    // only partly built.
    FInquiries.reset();
    FLinkChain.Clear();
    MinedChain.reset();
    ServiceResultChain.reset();
    ServiceChain.reset();
    MultiSignChain.reset();
    VotingResultChain.reset();
    CommissionChain.reset();
    MiningChain.reset();
    TransfersChain.reset();
    AccountsChain.reset();
    TokensChain.reset();
    MainChain.reset();
}
