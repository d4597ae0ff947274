// Who must have signed the record a block carries, kind by kind, and the
// check of that signature: the rule every new transaction passes when it is
// taken into a cache and again when it is approved from one.
//
//   Accounts       the record's own PublicKey, whose SHA-256 must be Address
//   Tokens         account Owner
//   Transfers      account DirectFrom; account 0 (the reward pool) signs with
//                  no key of its own, so APoolSigner's key stands for it
//   MultiSigns     account ValID
//   VotingResults  account VotingOwnerID
//   Commissions    account ownerId
//   Mining         nobody: the transfer that pays for the right is checked
//   Service        account Owner
//   ServiceResult  account Owner of the service numbered ID
//   Mined          account IDWitness
#pragma once

#include <cstdint>

#include "chain/ChainTypes.h"
#include "facade/AccountKeys.h"
#include "facade/LinkChain.h"

// True when ARecord (the record bytes of a block of kind AKind) is signed as
// the table says. False for any other kind, for a record that does not read,
// for an account with no key, and on any failure.
bool RecordSignerVerifies(const TLinkChain& ALinkChain, TAccountKeys& AKeys, TTypesChain AKind, TByteView ARecord,
                          uint64_t APoolSigner);
