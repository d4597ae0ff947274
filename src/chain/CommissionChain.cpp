/*
 * Prints commission blocks as text and reads the fees of the newest one. Each call of
 * GetCommissions fetches the last block again through the chain base, and nothing is cached here.
 */
#include "chain/CommissionChain.h"

#include <exception>

#include "AppCore/Logs.h"

static_assert(TCommissionBlockV0::ImageSize == 234);

TCommissionBlockV0::TCommissionBlockV0(const TCommissionTrxV0& ACommissionInfo, const THash&)
    : TKindBlock(ACommissionInfo, 0) {}

std::string TCommissionBlockV0::GetString() const {
    const TCommissionInfoV0& i = Trx.CommissionInfo;
    // Numbers print as signed 64-bit values.
    auto dec = [](uint64_t v) { return std::to_string(static_cast<int64_t>(v)); };
    return "Commission. Header.\r\n" + Header.LogText() + "\r\nCommission. Data.\r\nownerId: " + dec(i.ownerId) +
           "\r\nCommTransOrigCoin: " + dec(i.CommTransOrigCoin) + "\r\nCommRecService: " + dec(i.CommRecService) +
           "\r\nCommTransTokenInside: " + dec(i.CommTransTokenInside) + "\r\nCommCreateToken: " +
           dec(i.CommCreateToken) + "\r\nCommCreateService: " + dec(i.CommCreateService) + "\r\n";
}

std::vector<uint64_t> TCommissionChain::GetCommissions() {
    try {
        // A missing block and an exception both give an empty vector, and only the exception is
        // logged here, so callers must test for empty before indexing.
        const std::unique_ptr<TCommissionBlockV0> b = GetKindBlock(GetLastBlockID());
        if (!b) return {};
        const TCommissionInfoV0& i = b->Trx.CommissionInfo;
        // The order is part of the contract: callers can tell the fees apart by position alone.
        return {i.CommTransOrigCoin, i.CommRecService, i.CommTransTokenInside, i.CommCreateToken,
                i.CommCreateService};
    } catch (const std::exception& e) {
        BlockChainLogs.DoError(Label("GetCommissions"), e.what());
        return {};
    }
}
