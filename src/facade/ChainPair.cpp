#include "facade/ChainPair.h"

#include <stdexcept>
#include <string>

#include "chain/BaseChain.h"
#include "chain/MainBlock.h"
#include "chain/MainChain.h"
#include "facade/BytesToBaseBlock.h"

// The first test keeps the unsigned subtraction from wrapping when APos lies past the end. Bytes
// 34 12 (hex) give 0x1234. A stored zero and a missing word look alike to the caller.
uint16_t ReadWordAt(TByteView AData, uint64_t APos) {
    if (APos >= AData.size() || AData.size() - APos < 2) return 0;
    return static_cast<uint16_t>(AData[APos] | (AData[APos + 1] << 8));
}

TBytes WordToBytes(uint16_t AValue) { return {static_cast<uint8_t>(AValue), static_cast<uint8_t>(AValue >> 8)}; }

std::string WordToStr(uint16_t AValue) { return std::to_string(AValue); }

TBlockRef TStoredBlocks::Get(TBaseChain& AChain, uint64_t ANumber) { return AChain.GetBlock(ANumber); }

void TChainPair::SetID(const TLinkChain& ALinkChain, uint64_t ANumber) {
    TStoredBlocks blocks;
    SetID(ALinkChain, ANumber, blocks);
}

void TChainPair::SetID(const TLinkChain& ALinkChain, uint64_t ANumber, TStoredBlocks& ABlocks) {
    try {
        Clear();
        if (!ALinkChain.IsOk()) return;
        FLinkChain = ALinkChain;
        FBlockIDMainChain = ANumber;
        if (FLinkChain.MainChain->GetLastBlockID() < ANumber) return;
        FMainBlock = ABlocks.Get(*FLinkChain.MainChain, ANumber);
        if (!FMainBlock) throw std::runtime_error("main block " + std::to_string(ANumber) + " cannot be read");
        NamedBlock(*FMainBlock, FTypeChain, FBlockIDChain);
        if (FTypeChain != 0) FChainBlock = GetChainBlock(FTypeChain, FBlockIDChain, ABlocks);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("TChainPair.SetID ERROR: ") + e.what());
    }
}

void TChainPair::NamedBlock(const TBaseBlock& AMain, uint8_t& AKind, uint64_t& ANumber) {
    AKind = 0;
    ANumber = 0;
    const uint8_t version = AMain.Header.VersionData;
    const auto* main = dynamic_cast<const TMainBlockV0*>(&AMain);
    if ((version == 0 || version == 1) && main) {
        AKind = main->Trx.MainInfo.IDChain;
        // The record keeps the low 32 bits, signed; widened as such.
        ANumber = static_cast<uint64_t>(static_cast<int64_t>(main->Trx.MainInfo.IDBlock));
    }
}

TBlockRef TChainPair::GetChainBlock(uint8_t AKind, uint64_t ANumber) {
    TStoredBlocks blocks;
    return GetChainBlock(AKind, ANumber, blocks);
}

TBlockRef TChainPair::GetChainBlock(uint8_t AKind, uint64_t ANumber, TStoredBlocks& ABlocks) {
    try {
        FTypeChain = AKind;
        FBlockIDChain = ANumber;
        const auto kind = static_cast<TTypesChain>(AKind);
        TBaseChain* chain = kind == TTypesChain::Main ? nullptr : FLinkChain.ChainOf(kind);
        if (!chain) throw std::runtime_error("no sub-chain of kind " + std::to_string(AKind));
        TBlockRef block = ABlocks.Get(*chain, ANumber);
        if (!block) throw std::runtime_error("block " + std::to_string(ANumber) + " cannot be read");
        return block;
    } catch (const std::exception& e) {
        throw std::runtime_error("TChainPair.GetChainBlock TypeChain: " + std::to_string(AKind) +
                                 " IDBlock: " + std::to_string(ANumber) + " ERROR: " + e.what());
    }
}

THeader TChainPair::GetMainHeader() const { return FMainBlock ? FMainBlock->Header : THeader{}; }
THeader TChainPair::GetChainHeader() const { return FChainBlock ? FChainBlock->Header : THeader{}; }

uint16_t TChainPair::Len() const {
    if (!FMainBlock) return 0;
    // The 4 is the two length fields, counted even without a sub-chain block: a main block of 100
    // bytes alone gives 104.
    const uint64_t n = FMainBlock->GetSizeBlock() + 4 + (FChainBlock ? FChainBlock->GetSizeBlock() : 0);
    return static_cast<uint16_t>(n);
}

TBytes TChainPair::ToBytes() const {
    if (!FMainBlock) return {};
    ByteWriter w(Len() + LenFieldSize);
    TBytes scratch;
    AppendTo(w, scratch);
    return w.Take();
}

void TChainPair::AppendTo(ByteWriter& AOut, TBytes& AScratch) const {
    try {
        if (!FMainBlock) return;
        FMainBlock->GetDataInto(AScratch);
        AOut.Put(static_cast<uint16_t>(FMainBlock->GetSizeBlock()));
        AOut.PutBytes(AScratch);
        AOut.Put(static_cast<uint16_t>(FChainBlock ? FChainBlock->GetSizeBlock() : 0));
        if (FChainBlock) {
            FChainBlock->GetDataInto(AScratch);
            AOut.PutBytes(AScratch);
        }
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("TChainPair.Implicit:TBytes ERROR: ") + e.what());
    }
}

TChainPair TChainPair::FromBytes(TByteView AData) {
    try {
        TChainPair p;
        if (AData.size() <= LenFieldSize) return p;
        // With a main size of 100, AData must have at least 103 bytes. If just one byte follows
        // the main image, ReadWordAt gives 0 and the pair is read as having no sub-chain block.
        const uint64_t sizeMain = ReadWordAt(AData, 0);
        // A pair needs at least one byte after its main image.
        if (sizeMain + LenFieldSize >= AData.size()) return p;
        const uint64_t afterMain = LenFieldSize + sizeMain;
        const uint64_t sizeChain = ReadWordAt(AData, afterMain);
        if (sizeChain != 0 && afterMain + LenFieldSize + sizeChain > AData.size()) return p;

        // Both sizes have been checked against AData by now, so neither subspan can run past its
        // end.
        p.FMainBlock = BytesToBaseBlock(AData.subspan(LenFieldSize, sizeMain));
        if (p.FMainBlock) p.FBlockIDMainChain = p.FMainBlock->Header.IDBlock;
        if (sizeChain != 0) {
            p.FChainBlock = BytesToBaseBlock(AData.subspan(afterMain + LenFieldSize, sizeChain));
            if (p.FChainBlock) {
                p.FBlockIDChain = p.FChainBlock->Header.IDBlock;
                p.FTypeChain = static_cast<uint8_t>(p.FChainBlock->Header.TypeBlock);
            }
        }
        return p;
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("TChainPair.Implicit:TChainPair ERROR: ") + e.what());
    }
}
