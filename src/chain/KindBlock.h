// The block class of a chain kind: the header followed by the kind's
// transaction record. Every kind's block is an instance of this template (or
// derives from one), so the image layout and the five block operations are
// written once:
//     class TMyBlockV0 : public TKindBlock<TMyTrxV0, TTypesChain::Mine> { ... };
#pragma once

#include <cstdint>
#include <stdexcept>

#include "chain/BaseBlock.h"
#include "platform/Clock.h"

template <class TTrx, TTypesChain Kind>
class TKindBlock : public TBaseBlock {
public:
    using TrxType = TTrx;
    static constexpr TTypesChain KindOfBlock = Kind;
    static constexpr size_t ImageSize = THeader::Size + TTrx::Size;

    // The kind's transaction record.
    TTrx Trx{};

    // An empty block: header zero but VersionData (TypeBlock stays 0 until an
    // image is loaded).
    explicit TKindBlock(uint8_t AVersion = 0) { Header.VersionData = AVersion; }
    // A new block of the kind holding `ATrx`, stamped with the current time.
    TKindBlock(const TTrx& ATrx, uint8_t AVersion) : Trx(ATrx) {
        Header.TypeBlock = Kind;
        Header.VersionData = AVersion;
        Header.UnixTime = platform::UnixSecondsNow();
    }

    uint64_t GetSizeBlock() const override { return ImageSize; }
    TBytes GetData() const override {
        TBytes image;
        GetDataInto(image);
        return image;
    }
    void GetDataInto(TBytes& AImage) const override {
        ByteWriter w(std::move(AImage));
        w.Put(Header);
        w.Put(Trx);
        AImage = w.Take();
        // The field lists must add up to the declared sizes.
        if (AImage.size() != ImageSize) throw std::logic_error("block fields do not add up to the image size");
    }
    TBytes GetDataWithoutHeader() const override { return Trx.ToBytes(); }
    bool SetData(TByteView AData) override {
        if (AData.size() != ImageSize) return false;
        const auto h = THeader::FromBytes(AData);
        const auto t = TTrx::FromBytes(AData.subspan(THeader::Size));
        if (!h || !t) return false;
        Header = *h;
        Trx = *t;
        return true;
    }

    static TBytes GetTrxData(const TTrx& ATrx) { return ATrx.ToBytes(); }
    // The kind's genesis image on the running network.
    static TBytes GenerateInitBlock() { return ::GenerateInitBlock(Kind, TTrx::Size); }
};

// The block class of a later version of a kind, with the image of the kind's
// version-0 class TBlockV0 (whose protected constructors take the version).
template <class TBlockV0, uint8_t Version>
class TLaterBlock : public TBlockV0 {
public:
    TLaterBlock() : TBlockV0(Version) {}
    TLaterBlock(const typename TBlockV0::TrxType& ATrx, const THash& /*LastBlockHash*/) : TBlockV0(ATrx, Version) {}
};
