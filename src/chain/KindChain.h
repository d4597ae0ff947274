// The chains whose blocks have only version 0: block n of such a chain is an
// object of the kind's one block class.
#pragma once

#include <memory>
#include <string>

#include "chain/BaseChain.h"
#include "wallet/WalletTypes.h"

template <class TBlock>
class TKindChain : public TBaseChain {
public:
    using BlockType = TBlock;

    // Block Ind as an object of the kind's class; null as for GetBlock.
    std::unique_ptr<TBlock> GetKindBlock(uint64_t Ind) {
        std::unique_ptr<TBaseBlock> b = GetBlock(Ind);
        return std::unique_ptr<TBlock>(static_cast<TBlock*>(b.release()));
    }

protected:
    TKindChain(const std::string& AName, TByteView Data, TTypesChain AtypeChain)
        : TBaseChain(AName, Data, AtypeChain) {}

    std::unique_ptr<TBaseBlock> BlockForVersion(uint8_t AVersion) const override {
        if (AVersion != 0) return nullptr;
        return std::make_unique<TBlock>();
    }
};
