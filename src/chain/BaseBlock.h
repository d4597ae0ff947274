// The base of every block class: the header, the five operations through which
// a chain reads and writes any block without knowing its kind, and the rule
// that links a block to its chain when it is appended:
//     CurrentHash = SHA-256(previous block's CurrentHash + record bytes)
//     IDBlock     = previous number + 1
//     Sign        = the signer's signature of CurrentHash.
#pragma once

#include <cstdint>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"
#include "chain/ChainTypes.h"

struct TWallet;

class TBaseBlock {
public:
    THeader Header;

    virtual ~TBaseBlock() = default;

    // Size of the block image: 122 + the record's size.
    virtual uint64_t GetSizeBlock() const = 0;
    // The image: header bytes then record bytes.
    virtual TBytes GetData() const = 0;
    // The image into AImage, whose storage is used again when it suffices.
    virtual void GetDataInto(TBytes& AImage) const { AImage = GetData(); }
    // The record bytes alone: what the block hash covers.
    virtual TBytes GetDataWithoutHeader() const = 0;
    // The header bytes; only the transfer kind provides it, every other kind
    // throws std::logic_error.
    virtual TBytes GetDataHeader() const;
    // Loads header and record from an image of exactly GetSizeBlock bytes;
    // false, with the block unchanged, for any other length.
    virtual bool SetData(TByteView AData) = 0;

    THeader GetHeader() const { return Header; }
    THash GetHash() const { return Header.CurrentHash; }

    // Hashes the block over the previous block and gives it the next number
    // and the signer's account id; the signature is left to the caller.
    // TypeBlock, VersionData and UnixTime stay as the constructor set them.
    void HashBlock(uint64_t AWitnessID, const THash& APreviousHash, uint64_t APreviosID);

    // Hashes and signs with the open wallet: the witness is the global
    // WalletID, the key the wallet's private key. False (logged) as SignBlock2.
    bool SignBlock(const TWallet& AWallet, const THash& APreviousHash, uint64_t APreviosID);
    // Hashes and signs with the given signer id and private key. False
    // (logged) when hashing fails or no signature comes back; Sign is then
    // all zero and the block must not be stored.
    bool SignBlock2(uint64_t APrivKeyID, const TPrivateKey& APrivKey, const THash& APreviousHash,
                    uint64_t APreviosID);
    // Hashes like SignBlock2 but stores the given signature ASign (made once
    // over a range of blocks); APrivKey is not used. False (logged) when
    // hashing fails.
    bool SignBlock3(uint64_t APrivKeyID, const TPrivateKey& APrivKey, const THash& APreviousHash,
                    uint64_t APreviosID, const TSignedHash& ASign);

protected:
    TBaseBlock() = default;
    TBaseBlock(const TBaseBlock&) = default;
    TBaseBlock& operator=(const TBaseBlock&) = default;
};

// The genesis image of a kind on the running network: a zero header with
// TypeBlock = kind and CurrentHash = 32 bytes of the network's ordinal
// (MAINNET 0, TESTNET 1, LABNET 2), then `recordSize` zero bytes.
TBytes GenerateInitBlock(TTypesChain kind, size_t recordSize);
TBytes GenerateInitBlock(TTypesChain kind, size_t recordSize, TNET net);
