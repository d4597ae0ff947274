// Plain in-memory records that the chains and the chain facade fill for their
// callers' queries.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/Types.h"

// The main-chain block that records a block of another chain.
struct TMainInfo {
    uint8_t IDChain = 0;  // chain kind of the recorded block
    int32_t IDBlock = 0;  // its number
    uint64_t MainChainID = 0;
    THash HashBlock;
    TSignedHash OwnerSign;
    int64_t UnixTime = 0;
    uint64_t WitnessID = 0;
};

struct TAccountInfo {
    uint64_t BlockID = 0;  // account id = block number in the account chain
    THash Address;
    int64_t RegDate = 0;  // Unix seconds
};

struct TMinedInfo {
    THash ValidAddress;
    uint64_t BlockNumber = 0;
    int64_t DateTime = 0;
};

// One transfer of an account's history.
struct TTransferHistoryData {
    uint64_t DirectFrom = 0;
    uint64_t DirectTo = 0;
    bool Plus = false;  // the asked-for account is the receiver
    uint64_t Amount = 0;
    uint64_t TokenID = 0;
    int64_t UnixTime = 0;  // from the transfer block's header
    THash BlockHash;
};

struct TTransHistoryItem {
    int64_t datetime = 0;
    uint64_t block_number = 0;
    THash Afrom;
    THash Ato;
    THash Hash;
    TSymbol Token;
    double sent = 0;
    std::string sentstr;
    double received = 0;
    std::string receivedstr;
    double fee = 0;
};
