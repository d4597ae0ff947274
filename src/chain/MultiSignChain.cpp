/*
 * Pins the size of the multi-signature block image and renders its validator and block range as
 * text, leaving out the signatures.
 */
#include "chain/MultiSignChain.h"

// 440 bytes of record plus 122 around it.
static_assert(TMultiSignBlockV0::ImageSize == 562);

TMultiSignBlockV0::TMultiSignBlockV0(const TMultiSignTrxV0& AMultiSignInfo, const THash&)
    : TKindBlock(AMultiSignInfo, 0) {}

std::string TMultiSignBlockV0::GetString() const {
    const TMultiSignInfoV0& i = Trx.MultiSignInfo;
    return "MultiSign. Header.\r\n" + Header.LogText() + "\r\nMultiSign. Data.\r\nValID: " +
           std::to_string(i.ValID) + "\r\nBeginBlock: " + std::to_string(i.BeginBlock) +
           "\r\nEndBlock: " + std::to_string(i.EndBlock) + "\r\n";
}
