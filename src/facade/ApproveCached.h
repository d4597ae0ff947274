// The orator's block production: every pending transaction of the chains'
// caches checked and turned into a signed block that follows the newest block
// of its chain, each paired with a signed main block that records it.
// Nothing is written to the chains here; the pairs become a batch that every
// node (this one included) writes through the import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "AppCore/Logs.h"
#include "AppCore/Types.h"
#include "facade/AccountKeys.h"
#include "facade/Blocks.h"
#include "facade/ChainPair.h"
#include "facade/LinkChain.h"
#include "facade/PendingBalances.h"

// The state of one approval run: the newest block of each chain, the
// balances the run has left, what the run registered so far (so no address,
// symbol, mining owner or service name is taken twice in one batch), the
// mining rights paid for, and the range signatures of the transfers being
// approved.
struct TApproveRun {
    TApproveRun(const TLinkChain& ALinkChain, uint64_t APrivKeyID, const TPrivateKey& APrivKey, TLogs& ALog);

    TLinkChain FLinkChain;
    TBlocks Blocks;
    TBalance Balances;
    TAccountKeys Keys;
    uint64_t PrivKeyID;
    const TPrivateKey& PrivKey;
    TLogs& Log;  // the run's own log
    // Set while the transfer cache is approved: the signatures of the
    // statements covering the main and transfer numbers its blocks get.
    std::optional<TSignedHash> MainSign;
    std::optional<TSignedHash> TransferSign;

    std::unordered_set<THash> Addresses;
    std::unordered_set<TSymbol> Symbols;
    std::unordered_set<uint64_t> MiningOwners;
    // The mining right's price, and the owners whose payment (a version-0
    // transfer of the price to the reward pool) this run approved: a right
    // is approved only after its payment in the same run.
    std::optional<uint64_t> MiningPrice;
    std::unordered_set<uint64_t> MiningPaid;
    std::unordered_set<TName> ServiceNames;
};

// A new block for one cached image, signed by the run's approver over the
// newest block of its kind; null when a rule refuses it (the image is
// unreadable, of a kind or version not approved, not signed by its signer,
// or breaks its kind's rule). Throws when the block cannot be signed.
TBlockRef TrxBytesToBaseBlock(TApproveRun& ARun, TByteView AImage);

// A new main block recording AChainBlock, following the run's newest main
// block: version 1 carrying the main-range signature while transfers are
// approved, else version 0 signed by the approver. Throws on a failure.
TBlockRef CreateMainBlock(TApproveRun& ARun, const TBaseBlock& AChainBlock);

// The images a run took from one cache, and which of them a rule refused.
struct TTakenImages {
    TBaseChain* Chain;
    TArrayBytes Images;
    std::vector<bool> Refused;
};

// Puts every taken image a rule did not refuse back at the front of its
// cache, in its order, ahead of the images cached since; ATaken is emptied.
void PutBackTaken(std::vector<TTakenImages>& ATaken);

// The whole run over the chains' caches, in the order Accounts, MultiSigns,
// Commissions, Tokens, Transfers, Mining, Service, ServiceResult, Mined
// (voting results are not taken). Appends the pairs to APairs; the number
// made, or -1 with AError set after a failure, when every image the run took
// is put back into its cache except those a rule refused. After a run that
// made its pairs, ATaken (when given) receives what it took, so that a batch
// that cannot be packed puts them back the same way.
int32_t ApproveAllCached(TApproveRun& ARun, std::vector<TChainPair>& APairs, std::string& AError,
                         std::vector<TTakenImages>* ATaken = nullptr);
