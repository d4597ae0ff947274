// The chain of one kind: its block classes by version (TBlock is version 0,
// each further class the next version and derived from TBlock), its genesis
// block and its name. Every chain class derives from an instance of this.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "chain/BaseChain.h"
#include "wallet/WalletTypes.h"

template <class TBlock, class... TLaterVersions>
class TKindChain : public TBaseChain {
public:
    using BlockType = TBlock;

    // Block Ind as an object of the kind's version-0 class (later versions
    // derive from it); null as for GetBlock.
    std::unique_ptr<TBlock> GetKindBlock(uint64_t Ind) {
        std::unique_ptr<TBaseBlock> b = GetBlock(Ind);
        return std::unique_ptr<TBlock>(static_cast<TBlock*>(b.release()));
    }

protected:
    // Opens the chain AName, creating it with the kind's genesis block.
    explicit TKindChain(const std::string& AName) : TBaseChain(AName, TBlock::GenerateInitBlock()) {}

    std::unique_ptr<TBaseBlock> BlockForVersion(uint8_t AVersion) const override {
        using TMake = std::unique_ptr<TBaseBlock> (*)();
        static constexpr std::array<TMake, 1 + sizeof...(TLaterVersions)> make = {
            &Make<TBlock>, &Make<TLaterVersions>...};
        return AVersion < make.size() ? make[AVersion]() : nullptr;
    }

private:
    template <class T>
    static std::unique_ptr<TBaseBlock> Make() {
        return std::make_unique<T>();
    }
};
