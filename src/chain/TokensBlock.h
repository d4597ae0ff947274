// The token record and block: one token with its owner, name, symbol,
// decimals, issued volume and type.
// Image: header (122) | Owner (8) | Name (32) | Symbol (5) | Decimals (8) |
// Volume (8) | TokenType (1) | UnixTime (8) | OwnerSign (64) = 256 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "chain/KindBlock.h"
#include "chain/TrxRecord.h"
#include "wallet/WalletTypes.h"

struct TTokensInfoV0 : TTrxRecord<TTokensInfoV0, 70> {
    uint64_t Owner = 0;  // account id of the owner, who signs
    TName Name;
    TSymbol Symbol;  // unique in the chain
    uint64_t Decimals = 0;
    uint64_t Volume = 0;  // issued volume in smallest units
    TToken TokenType = TToken::Coin;
    int64_t UnixTime = 0;
    template <class S>
    void Fields(S& s) {
        s(Owner, Name, Symbol, Decimals, Volume, TokenType, UnixTime);
    }
};

struct TTokensTrxV0 : TTrxRecord<TTokensTrxV0, 134> {
    TTokensInfoV0 TokensInfo;
    TSignedHash OwnerSign;
    template <class S>
    void Fields(S& s) {
        s(TokensInfo, OwnerSign);
    }
    void SignTrx(const TWallet& Wallet);
    bool CheckTrx(TByteView APublicKey) const;
};

class TTokensBlockV0 : public TKindBlock<TTokensTrxV0, TTypesChain::Tokens> {
public:
    TTokensBlockV0() = default;
    TTokensBlockV0(const TTokensTrxV0& ATokensInfo, const THash& /*LastBlockHash*/) : TKindBlock(ATokensInfo, 0) {}
    // "Tokens. Header.", the header's log text, "Tokens. Data." and one line
    // per field, lines separated by CR LF.
    std::string GetString() const;
};
