// The records of the four fast indexes. Each stored image is a header that is
// zero but for TypeBlock = FastIndex and VersionData = the index's version,
// followed by one record.
#pragma once

#include <array>
#include <cstdint>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"

// Account index, version 0: account id and address.
struct TAccountIndex {
    static constexpr uint8_t Version = 0;
    static constexpr size_t Size = 40;
    uint64_t AccountID = 0;
    THash AccountName;

    template <class S>
    void Fields(S& s) {
        s(AccountID, AccountName);
    }
};

// Token index, version 1: token id and symbol, padded with three bytes that
// carry no meaning (written as zeros, never read).
struct TTokensIndex {
    static constexpr uint8_t Version = 1;
    static constexpr size_t Size = 16;
    uint64_t TokenID = 0;
    TSymbol TokenSymbol;
    std::array<uint8_t, 3> Fill{};

    template <class S>
    void Fields(S& s) {
        s(TokenID, TokenSymbol, Fill);
    }
};

// Balances index, version 2: the balance of one (account, token) pair.
struct TBalancesIndex {
    static constexpr uint8_t Version = 2;
    static constexpr size_t Size = 24;
    uint64_t AccountID = 0;
    uint64_t TokenID = 0;
    uint64_t Balance = 0;

    template <class S>
    void Fields(S& s) {
        s(AccountID, TokenID, Balance);
    }
    bool operator==(const TBalancesIndex&) const = default;
};

// Service index, version 3: service id and name.
struct TServiceIndex {
    static constexpr uint8_t Version = 3;
    static constexpr size_t Size = 40;
    uint64_t ServiceID = 0;
    TName ServiceName;

    template <class S>
    void Fields(S& s) {
        s(ServiceID, ServiceName);
    }
};
