/*
 * Ties the data source to its refresh thread, its cache and the command handler. A wallet action
 * passes through WebCall, which turns the handler's callback into a return value; OpenSlot is one
 * such call. The balance helpers work in raw units on what the chain facade reports. The refresh
 * thread runs from StartThread until Stop, which the destructor calls as well.
 */
#include "webserver/SourceData.h"

#include <exception>

#include "AppCore/AppInterfaces.h"
#include "AppCore/Paths.h"
#include "chain/FastIndexBalances.h"

TBlockChainSource::TBlockChainSource(IChainQueries& AQueries, TWalletCore* AWalletCore,
                                     TBufInfoThread::TTiming ATiming, std::shared_ptr<IBaseHandler> AHandler)
    : FQueries(AQueries),
      WC(AWalletCore),
      FHandler(std::move(AHandler)),
      FCache(AQueries, FLog),
      FBufInfoThread([this] { FCache.RefreshGlobalData(); }, FLog, ATiming) {
    if (const auto paths = Paths.load()) FLog.Create("TBlockChainSource", paths->GetPathLog());
    FLog.DoAlert("TBlockChainSource.Create", " <<<CREATE>>> ");
}

TBlockChainSource::~TBlockChainSource() {
    FLog.DoAlert("TBlockChainSource.Destroy", " <<<DESTROY-START>>> ");
    // Must come before ClearArrays, so that no refresh is filling the cache while it is emptied.
    Stop();
    FCache.ClearArrays();
    FLog.DoAlert("TBlockChainSource.Destroy", " <<<DESTROY-STOP>>> ");
}

void TBlockChainSource::StartThread() { FBufInfoThread.Start(); }

void TBlockChainSource::Stop() { FBufInfoThread.Stop(); }

TJsonAnswer TBlockChainSource::GetGlobalData(const std::string& Name, int32_t PageID, int32_t Count,
                                             const std::string& SortBy, bool Inverse) {
    return FCache.GetGlobalData(Name, PageID, Count, SortBy, Inverse);
}

std::optional<TStrings> TBlockChainSource::WebCall(uint8_t Command, const TStrings& Args, bool gui) {
    // The local shared pointer keeps the handler alive for the whole call, even if GlobalHandler
    // is replaced meanwhile.
    const std::shared_ptr<IBaseHandler> handler = FHandler ? FHandler : GlobalHandler.load();
    if (!handler) return std::nullopt;
    auto answer = std::make_shared<std::optional<TStrings>>();
    // A handler that answered late (after the call returned) writes only into
    // its own box.
    TCallBack callback = [answer](const TStrings& a) {
        // The first answer stands; later ones are dropped.
        if (!*answer) *answer = a;
    };
    try {
        if (gui)
            handler->HandleGUICommand(Command, Args, callback);
        else
            handler->HandleWebDataControl(Command, Args, callback);
    } catch (const std::exception&) {
        // Logged by the handler's command sets; no answer.
        return std::nullopt;
    }
    return *answer;
}

bool TBlockChainSource::OpenSlot(const std::string& Address, const std::string& Pass) {
    const auto a = WebCall(1, {Address, Pass});
    return a && !a->empty() && a->front() == "OK";
}

uint64_t TBlockChainSource::RawBalance(uint64_t AccountID, uint64_t TokenID) {
    return BalanceIn(FQueries.GetBalances(AccountID), TokenID);
}

uint64_t TBlockChainSource::OneUnit(uint64_t TokenID) {
    uint64_t unit = 1;
    // Stops at 10^19, the largest power of ten that fits 64 bits: more than 19 decimals give that
    // value instead of wrapping round.
    for (uint64_t d = FQueries.TryGetTokenDecimals(TokenID); d > 0 && unit <= UINT64_MAX / 10; --d) unit *= 10;
    return unit;
}
