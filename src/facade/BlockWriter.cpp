/*
 * Appends a block to the chain of its kind, after testing the link, the kind, the number and the
 * image size in that order. True can mean written or already stored; only the second leaves text
 * in AReason.
 */
#include "facade/BlockWriter.h"

#include "chain/BaseChain.h"

bool WriteBlockToChain(const TLinkChain& ALinkChain, const TBaseBlock* ABlock, std::string& AReason) {
    AReason.clear();
    if (!ABlock) {
        AReason = "Block = nil";
        return false;
    }
    if (!ALinkChain.IsOk()) {
        AReason = "Bad LinkChain";
        return false;
    }
    const THeader& h = ABlock->Header;
    const std::string kind = std::to_string(static_cast<unsigned>(h.TypeBlock));
    TBaseChain* chain = ALinkChain.ChainOf(h.TypeBlock);
    if (!chain) {
        AReason = "Header: " + h.LogText() + " Bad TypeChain: " + kind;
        return false;
    }
    const uint64_t n = h.IDBlock, last = chain->GetLastBlockID();
    // Only the next number is written: a lower one is stored already, and a
    // higher one would be stored under the next number.
    if (n != last + 1) {
        const std::string fields = kind + " LastBlockID: " + UInt64Text(last) + " IDBlock: " + UInt64Text(n);
        if (n > last) {
            AReason = "Previous Block NOT exists. TypeChain: " + fields;
            return false;
        }
        AReason = "Block exists. TypeChain: " + fields;
        return true;
    }
    const int64_t size = BlockSizeByType(h.TypeBlock, h.VersionData);
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // number.
    if (size < 0 || static_cast<uint64_t>(size) != ABlock->GetSizeBlock()) return false;
    return chain->WriteApprovedBlock(*ABlock);
}
