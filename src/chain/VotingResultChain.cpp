/*
 * Builds new voting-result blocks and turns them into log text.
 */
#include "chain/VotingResultChain.h"

#include "chain/BlockText.h"

// 122 header bytes, 33 payload bytes and a 64-byte signature make 219.
static_assert(TVotingResultBlockV0::ImageSize == 219);

TVotingResultBlockV0::TVotingResultBlockV0(const TVotingResultTrxV0& AVotingResultInfo, const THash&)
    : TKindBlock(AVotingResultInfo, 0) {
    Header.UnixTime = 0;
}

std::string TVotingResultBlockV0::GetString() const {
    // An id of 2^64 - 1 therefore prints as -1.
    const TVotingResultInfoV0& i = Trx.VotingResultInfo;
    // Numbers print as signed 64-bit values; true prints as -1.
    auto dec = [](uint64_t v) { return std::to_string(static_cast<int64_t>(v)); };
    // Any non-zero result byte, 2 for instance, prints as -1. The last line carries no CR LF.
    return "VotingResult. Header.\r\n" + Header.LogText() + "\r\nVotingResult. Data.\r\nVotingID: " +
           dec(i.VotingID) + "\r\nVotingTime: " + UtcDateTimeText(i.VotingTime) + "\r\nVotingRequest: " +
           dec(i.VotingRequest) + "\r\nVotingOwnerID: " + dec(i.VotingOwnerID) +
           "\r\nVotingOwnerResult: " + (i.VotingOwnerResult ? "-1" : "0");
}
