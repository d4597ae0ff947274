/*
 * Links blocks to their predecessors and builds the first image of a chain. HashBlock fills in
 * hash, number and witness; SignBlock3 runs it first and then stores a signature made elsewhere.
 */
#include "chain/BaseBlock.h"

#include <stdexcept>

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Logs.h"

TBytes TBaseBlock::GetDataHeader() const {
    throw std::logic_error("TBaseBlock.GetDataHeader: not provided by this block kind");
}

void TBaseBlock::HashBlock(uint64_t AWitnessID, const THash& APreviousHash, uint64_t APreviosID) {
    const TBytes record = GetDataWithoutHeader();
    ByteWriter w(THash::Size + record.size());
    // The previous hash comes first and then the record; the order is part of the hash rule.
    // Header fields such as number, witness and time are not covered by the hash.
    w.Put(APreviousHash);
    w.PutBytes(record);
    Header.CurrentHash = Sha256Hash(w.Bytes());
    Header.IDBlock = APreviosID + 1;
    Header.WitnessID = AWitnessID;
}

bool TBaseBlock::SignBlock3(uint64_t APrivKeyID, const TPrivateKey&, const THash& APreviousHash,
                            uint64_t APreviosID, const TSignedHash& ASign) {
    try {
        HashBlock(APrivKeyID, APreviousHash, APreviosID);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError("TBaseBlock.SignBlock3: ", std::string("1 ERROR: ") + e.what());
        return false;
    }
    // Set only after hashing succeeded, so a failed call leaves the former signature in place.
    Header.Sign = ASign;
    return true;
}

TBytes GenerateInitBlock(TTypesChain kind, size_t recordSize, TNET net) {
    THeader h;
    h.TypeBlock = kind;
    const auto ordinal = static_cast<uint8_t>(net);
    // TESTNET gives 32 bytes of 1, so networks start from different hashes; an ordinal past LABNET
    // leaves the hash zero.
    if (ordinal <= static_cast<uint8_t>(TNET::LABNET)) h.CurrentHash.data.fill(ordinal);
    ByteWriter w(THeader::Size + recordSize);
    w.Put(h);
    w.PutZeros(recordSize);
    return w.Take();
}

TBytes GenerateInitBlock(TTypesChain kind, size_t recordSize) { return GenerateInitBlock(kind, recordSize, CurrentNet); }
