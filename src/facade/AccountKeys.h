// The public keys of registered accounts, read from the account chain: the
// key that checks every signature an account makes (its records, and the
// blocks it witnesses).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "AppCore/Types.h"
#include "facade/LinkChain.h"
#include "facade/ParsedKey.h"

// The PublicKey of the version-0 account block numbered AAccountID; all zero
// when there is none (an unknown number, a number the chain cannot read, an
// incomplete link). Account 0, the genesis account, has the all-zero key.
TPublicKey GetAccountData(const TLinkChain& ALinkChain, uint64_t AAccountID);

using TParsedKeyRef = std::shared_ptr<const TParsedKey>;

// The parsed keys of one account chain, kept from run to run. A key is read
// and parsed once; the whole cache is dropped as soon as the account chain
// has dropped blocks (a failed flush), since a number may then name another
// account. Used by runs that hold the facade's block-write lock, which every
// write and flush of the chains holds: no cut-back runs during a lookup.
class TAccountKeyCache {
public:
    // The key of account AAccountID of ALinkChain's account chain; null
    // when the account has no key.
    TParsedKeyRef Get(const TLinkChain& ALinkChain, uint64_t AAccountID);
    // Keys held (for tests).
    size_t Size() const;

private:
    mutable std::mutex FMutex;  // a leaf: nothing is called while it is held
    const TAccountChain* FChain = nullptr;  // the account chain the keys are of
    uint64_t FCutBacks = 0;        // its cut-back count when they were taken
    std::unordered_map<uint64_t, TParsedKeyRef> FKeys;
};

// GetAccountData with the keys already read kept in memory, parsed, for a
// run that checks many records or blocks of few accounts. An account's key
// never changes within a run, and an unknown number is asked again (its
// block may be written meanwhile). With a shared cache the keys come from
// it, so a later run finds them parsed.
class TAccountKeys {
public:
    explicit TAccountKeys(const TLinkChain& ALinkChain, TAccountKeyCache* AShared = nullptr)
        : FLinkChain(ALinkChain), FShared(AShared) {}
    const TPublicKey& Get(uint64_t AAccountID);
    // The parsed key; null when the account has no key.
    const TParsedKey* Parsed(uint64_t AAccountID);

private:
    TLinkChain FLinkChain;
    TAccountKeyCache* FShared;
    std::unordered_map<uint64_t, TParsedKeyRef> FKeys;
    TPublicKey FNone;
};
