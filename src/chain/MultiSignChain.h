// The multi-signature chain: validators' signatures over ranges of blocks,
// received from other nodes and only stored.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "chain/ChainNames.h"
#include "chain/KindBlock.h"
#include "chain/KindChain.h"
#include "chain/SignedTrx.h"

// 32 bytes of a validator's signature material.
struct Tsign {
    std::array<uint8_t, 32> Data{};

    template <class S>
    void Fields(S& s) {
        s(Data);
    }
    bool operator==(const Tsign&) const = default;
};

// One of the eight entries of TSetValSign: a validator id and its 32 bytes.
struct TValSign {
    int64_t ValID = 0;
    Tsign Sign;

    template <class S>
    void Fields(S& s) {
        s(ValID, Sign);
    }
    bool operator==(const TValSign&) const = default;
};

struct TSetValSign {
    std::array<TValSign, 8> Items{};

    template <class S>
    void Fields(S& s) {
        for (TValSign& e : Items) s(e);
    }
    bool operator==(const TSetValSign&) const = default;
};

struct TMultiSignInfoV0 : TTrxRecord<TMultiSignInfoV0, 376> {
    int64_t ValID = 0;  // account id of the signing validator; its key checks OwnerSign
    int64_t BeginBlock = 0;
    int64_t EndBlock = 0;
    Tsign SignLastBlock;
    TSetValSign SetValSign;

    template <class S>
    void Fields(S& s) {
        s(ValID, BeginBlock, EndBlock, SignLastBlock, SetValSign);
    }
};

struct TMultiSignTrxV0 : TSignedTrxRecord<TMultiSignTrxV0, 440> {
    TMultiSignInfoV0 MultiSignInfo;
    TSignedHash OwnerSign;

    const TMultiSignInfoV0& Payload() const { return MultiSignInfo; }
    template <class S>
    void Fields(S& s) {
        s(MultiSignInfo, OwnerSign);
    }
};

class TMultiSignBlockV0 : public TKindBlock<TMultiSignTrxV0, TTypesChain::MultiSigns> {
public:
    TMultiSignBlockV0() = default;
    // A new block of the record, stamped with the current time.
    TMultiSignBlockV0(const TMultiSignTrxV0& AMultiSignInfo, const THash& LastBlockHash);

    std::string GetString() const;
};

class TMultiSignChain : public TKindChain<TMultiSignBlockV0> {
public:
    explicit TMultiSignChain(const std::string& AName = ChainNames::MultiSign) : TKindChain(AName) {}
    const char* ClassName() const override { return "TMultiSignChain"; }
};
