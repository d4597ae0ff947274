#include "chain/BlockChainCore.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>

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

namespace {

// At program end, when the program was started without command-line words.
void PrintFinalization() {
    if (ProgramArgs.empty()) std::fputs("finalization BlockChain.Core\n", stdout);
}

// The image size table answers each kind's genesis length: the index rebuild
// walks a data file by it. A kind whose record disagrees is a build fault.
template <class TBlock>
void CheckImageSize() {
    const int64_t size = BlockSizeByType(TBlock::KindOfBlock, 0);
    if (size != static_cast<int64_t>(TBlock::GenerateInitBlock().size()))
        throw std::logic_error("the image size of kind " + TypesChainToStr(TBlock::KindOfBlock) +
                               " does not match its genesis block");
}

void CheckImageSizes() {
    CheckImageSize<TMainBlockV0>();
    CheckImageSize<TAccountBlockV0>();
    CheckImageSize<TMultiSignBlockV0>();
    CheckImageSize<TVotingResultBlockV0>();
    CheckImageSize<TCommissionBlockV0>();
    CheckImageSize<TTokensBlockV0>();
    CheckImageSize<TTransferBlockV0>();
    CheckImageSize<TMiningBlockV0>();
    CheckImageSize<TServiceBlockV0>();
    CheckImageSize<TServiceResultBlockV0>();
    CheckImageSize<TMinedBlockV0>();
}

template <class TChain>
std::unique_ptr<TChain> OpenKindChain(const char* AName, TTypesChain kind) {
    return std::make_unique<TChain>(AName, TChain::BlockType::GenerateInitBlock(), kind);
}

}  // namespace

TBlockChainCore::TBlockChainCore() {
    static std::once_flag finalization;
    std::call_once(finalization, [] { std::atexit(PrintFinalization); });
    try {
        CheckImageSizes();
        if (!Paths) throw std::runtime_error("no data folders are set for the running network");
        // The folder goes with its files: a first start, or a start after the
        // chains were deleted, creates it.
        const std::string folder = Paths->GetPathBlockChain();
        if (folder.empty()) throw std::runtime_error("the chain folder of the running network is not known");
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw std::runtime_error(folder + ": " + ec.message());

        MainChain = std::make_unique<TMainChain>(ChainNames::Main);
        AccountsChain = std::make_unique<TAccountChain>(ChainNames::Accounts);
        MultiSignChain = OpenKindChain<TMultiSignChain>(ChainNames::MultiSign, TTypesChain::MultiSigns);
        VotingResultChain = OpenKindChain<TVotingResultChain>(ChainNames::VotingResult, TTypesChain::VotingResults);
        CommissionChain = OpenKindChain<TCommissionChain>(ChainNames::Commission, TTypesChain::Commissions);
        TokensChain = std::make_unique<TTokensChain>(ChainNames::Tokens);
        TransfersChain = std::make_unique<TTransferChain>(ChainNames::Transfers);
        MiningChain = OpenKindChain<TMiningChain>(ChainNames::Mining, TTypesChain::Mining);
        ServiceChain = OpenKindChain<TServiceChain>(ChainNames::Service, TTypesChain::Service);
        ServiceResultChain = OpenKindChain<TServiceResultChain>(ChainNames::ServiceResult, TTypesChain::ServiceResult);
        MinedChain = OpenKindChain<TMinedChain>(ChainNames::Mined, TTypesChain::Mined);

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
