// A block kind for the tests of the base classes: a transfer-sized record
// (40 payload bytes and a signature; 226-byte images) of kind Transfers, and a
// chain of it whose policy, rule and fast-index update the tests choose.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chain/BaseChain.h"
#include "chain/KindBlock.h"
#include "chain/TrxRecord.h"
#include "ChainFixture.h"

struct TTestInfo : TTrxRecord<TTestInfo, 40> {
    int64_t DateTimeUnix = 0;
    uint64_t DirectFrom = 0;
    uint64_t DirectTo = 0;
    uint64_t Amount = 0;
    uint64_t TokenID = 0;
    template <class S>
    void Fields(S& s) {
        s(DateTimeUnix, DirectFrom, DirectTo, Amount, TokenID);
    }
};

struct TTestTrx : TTrxRecord<TTestTrx, 104> {
    TTestInfo Info;
    TSignedHash OwnerSign;
    template <class S>
    void Fields(S& s) {
        s(Info, OwnerSign);
    }
};

using TTestBlock = TKindBlock<TTestTrx, TTypesChain::Transfers>;

class TTestChain : public TBaseChain {
public:
    explicit TTestChain(const std::string& AName = "TestChain")
        : TBaseChain(AName, TTestBlock::GenerateInitBlock()) {}

    const char* ClassName() const override { return "TTestChain"; }

    TApprovePolicy policy;
    std::function<bool(TBaseBlock&)> rule;
    std::function<void(TByteView)> fastIndex;
    std::vector<TBytes> fed;  // images given to the fast index

protected:
    std::unique_ptr<TBaseBlock> BlockForVersion(uint8_t v) const override {
        if (v > 1) return nullptr;
        return std::make_unique<TTestBlock>(v);
    }
    bool AddToFastIndex(TByteView AData) override {
        if (fastIndex) fastIndex(AData);
        fed.emplace_back(AData.begin(), AData.end());
        return true;
    }
    void RollbackFastIndex() override { fed.resize(committed); }
    void CommitFastIndex() override { committed = fed.size(); }
    size_t committed = 0;
    TApprovePolicy ApprovePolicy() const override { return policy; }
    bool AcceptBlock(TBaseBlock& b) override { return !rule || rule(b); }
};

// A pending image of the test kind whose record carries `amount`.
inline TBytes PendingImage(uint64_t amount, uint8_t version = 0) {
    TTestTrx t;
    t.Info.DirectFrom = 1;
    t.Info.DirectTo = 2;
    t.Info.Amount = amount;
    return TTestBlock(t, version).GetData();
}

// Signs with a fixed signature: the hashing rule without the crypto facade.
inline bool TestSign(TBaseBlock& b, const THash& prev, uint64_t prevID) {
    TSignedHash s;
    s.data.fill(0x5E);
    return b.SignBlock3(9, TPrivateKey{}, prev, prevID, s);
}
