/*
 * Registers services under unique names, with the fast index answering both the lookups and the
 * duplicate test. IndexImage feeds that index from block images, at opening and as blocks are
 * written. AcceptBlock therefore also sees names taken earlier in the same run.
 */
#include "chain/ServiceChain.h"

#include <algorithm>
#include <stdexcept>

#include "chain/BlockText.h"

static_assert(TServiceBlockV0::ImageSize == 234);

TServiceBlockV0::TServiceBlockV0(const TServiceV0& AServiceInfo, const THash&) : TKindBlock(AServiceInfo, 0) {}

std::string TServiceBlockV0::GetString() const {
    const TServiceInfoV0& i = Trx.ServiceInfo;
    return "Service. Header.\r\n" + Header.LogText() + "\r\nService. Data.\r\nOwner: " + UInt64Text(i.Owner) +
           "\r\nName: " + i.Name.ToString() + "\r\nUnixTime: " + UtcDateTimeText(i.UnixTime);
}

// OpenFastIndex reaches IndexImage, pure virtual in the base, so it must run here and not in the
// base constructor.
TServiceChain::TServiceChain(const std::string& AName) : TPositionalChain(AName) {
    // A lagging index is completed from the chain; one that cannot be is an
    // error the chain core reports.
    OpenFastIndex();
}

// Close runs here because virtual calls made from a base destructor no longer reach the overrides
// of derived classes.
TServiceChain::~TServiceChain() { Close(); }

bool TServiceChain::IndexImage(uint64_t AID, TByteView AData) {
    const auto info = TServiceInfoV0::FromBytes(AData.subspan(std::min(AData.size(), THeader::Size)));
    if (!info || !FFastIndex->SetData(AID, info->Name))
        throw std::runtime_error("the service index cannot store service " + UInt64Text(AID));
    return true;
}

uint64_t TServiceChain::GetIDService(const std::string& AName) const {
    return FFastIndex->GetID(TName::FromString(AName));
}

TName TServiceChain::GetServiceName(uint64_t AID) const { return FFastIndex->GetName(AID); }

bool TServiceChain::AcceptBlock(TBaseBlock& ABlock) {
    return GetIDService(static_cast<const TServiceBlockV0&>(ABlock).Trx.ServiceInfo.Name.ToString()) == 0;
}
