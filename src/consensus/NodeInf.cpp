/*
 * Signs, checks, reads and prints a validator's description of itself. SetSign and CheckSign both
 * work on SignedBytes, the same leading fields that open the full byte form, so a record read back
 * from its bytes can be checked directly. Changing one of those fields calls for a new SetSign.
 */
#include "consensus/NodeInf.h"

#include <cstdio>

#include "consensus/ConsensusValues.h"
#include "consensus/ValueHelpers.h"
#include "consensus/WireDateTime.h"

namespace {

TBytes SignedBytes(const TNodeInf& n) {
    ByteWriter w(TNodeInf::SignedLen);
    // The cast is needed because SignedFields serves both reading and writing and so is not const.
    const_cast<TNodeInf&>(n).SignedFields(w);
    return w.Take();
}

}  // namespace

void TNodeInf::SetSign(uint64_t AIDKey, const TPrivKey& APrK) { Sign.SetSign(SignedBytes(*this), AIDKey, APrK); }

bool TNodeInf::CheckSign(const TPubKey2& APbK) const { return Sign.CheckSign(SignedBytes(*this), APbK); }

TNodeInf TNodeInf::FromBytes(TByteView AData) {
    TNodeInf n;
    ByteReader r(AData);
    r.Get(n);
    // A failed read may have filled some fields already, so a fresh record is returned instead of
    // n.
    if (!r.Ok()) return {};
    return n;
}

std::string WireDateTimeText(double AValue) {
    const platform::DateTime t = WireToDateTime(AValue);
    char year[8];
    // The year keeps two digits: 2005 gives "05".
    std::snprintf(year, sizeof year, "%02d", t.year % 100);
    return platform::FormatDateTime(t, "dd.mm.") + year + platform::FormatDateTime(t, " hh:nn:ss.zzz");
}

std::string TNodeInf::ToString() const {
    std::string s = "ID: " + IDToStr(ID) + " NetAddr: " + NetAddr.ToIPv4() + ":" + std::to_string(NetAddr.Port) +
                    " TimeStamp: " + WireDateTimeText(TimeStamp) + " IDIteration: " + UInt64ToStr(IDIteration);
    if (!Sign.IsEmpty()) s += " Sign: " + Sign.ToString();
    return s;
}

std::string TNodeInf::ToLiteString() const {
    return "ID: " + IDToStr(ID) + " TimeStamp: " + WireDateTimeText(TimeStamp) +
           " IDIteration: " + UInt64ToStr(IDIteration);
}
