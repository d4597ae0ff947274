/*
 * Pins the size of the result block image and renders its service id and time as text.
 */
#include "chain/ServiceResultChain.h"

#include "chain/BlockText.h"

// The record takes 180 of these bytes: 8 + 100 + 8 of info and a 64-byte signature.
static_assert(TServiceResultBlockV0::ImageSize == 302);

TServiceResultBlockV0::TServiceResultBlockV0(const TServiceResultV0& AServiceResultInfo, const THash&)
    : TKindBlock(AServiceResultInfo, 0) {}

std::string TServiceResultBlockV0::GetString() const {
    const TServiceResultInfoV0& i = Trx.ServiceResultInfo;
    return "ServiceResult. Header.\r\n" + Header.LogText() + "\r\nServiceResult. Data.\r\nID: " +
           UInt64Text(i.ID) + "\r\nUnixTime: " + UtcDateTimeText(i.UnixTime);
}
