// The two halves of the cache exchange that the facade runs under its locks:
// taking this node's pending images out of the chains' caches for another
// node, and the intake's rules for the images another node sends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chain/BaseBlock.h"
#include "facade/AccountKeys.h"
#include "facade/CacheBuffer.h"
#include "facade/LinkChain.h"

using TCachePacker = std::function<TBytes(const std::vector<TCacheSection>& ASections)>;

// Takes the pending images of the chains of kCacheSectionOrder (each cache
// emptied in one step under its chain's lock, so an image added meanwhile
// waits for the next exchange) and gives APack's buffer of them. When APack
// throws, every image taken goes back to the front of its cache, before any
// added meanwhile, and the throw passes on.
TBytes TakeAndPackCaches(const TLinkChain& ALinkChain, const TCachePacker& APack);

// Empty when this node's intake would take the pending block ABlock from
// another node, else why not: its record must be signed as the intake's
// table says (mining rights carry no signature; an account's address is the
// hash of its key), and a transfer from account 0 or a mined record must be
// signed by AOwnAccount, since only the node that computed a reward run
// hands its images on.
std::string CacheItemRefusal(const TLinkChain& ALinkChain, TAccountKeys& AKeys, const TBaseBlock& ABlock,
                             uint64_t AOwnAccount);

// Drops (resets, then calls ADropped with its index) every mining right of
// ABlocks that has no payment of its own among them: a version-0 transfer
// that pays APrice from the right's owner to the reward pool, each payment
// standing for one right. A node sends the payment in the same buffer as the
// right, since its intake caches both together. Null elements are skipped.
void DropUnpaidMiningRights(std::vector<std::unique_ptr<TBaseBlock>>& ABlocks, std::optional<uint64_t> APrice,
                            const std::function<void(size_t AIndex)>& ADropped);
