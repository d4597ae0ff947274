// The public keys of registered accounts, read from the account chain: the
// key that checks every signature an account makes (its records, and the
// blocks it witnesses).
#pragma once

#include <cstdint>
#include <unordered_map>

#include "AppCore/Types.h"
#include "facade/LinkChain.h"

// The PublicKey of the version-0 account block numbered AAccountID; all zero
// when there is none (an unknown number, a number the chain cannot read, an
// incomplete link). Account 0, the genesis account, has the all-zero key.
TPublicKey GetAccountData(const TLinkChain& ALinkChain, uint64_t AAccountID);

// GetAccountData with the keys already read kept in memory, for a run that
// checks many records or blocks of few accounts. An account's key never
// changes once its block is stored, and an unknown number is asked again
// (its block may be written meanwhile).
class TAccountKeys {
public:
    explicit TAccountKeys(const TLinkChain& ALinkChain) : FLinkChain(ALinkChain) {}
    const TPublicKey& Get(uint64_t AAccountID);

private:
    TLinkChain FLinkChain;
    std::unordered_map<uint64_t, TPublicKey> FKeys;
    TPublicKey FNone;
};
