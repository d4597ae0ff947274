// The cache-exchange buffer: the pending block images of several chains in
// one byte array, as validators hand them to the orator. Little-endian:
//
//   Total (8)  the number of items in all sections
//   sections   Kind (1) | Count (8) | Count items of Length (8) | Image
//
// one section per chain with pending images, in kCacheSectionOrder; an
// empty array means nothing is pending. An image is a 122-byte header and
// its kind's record, of the size the block-size table gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"
#include "chain/ChainTypes.h"
#include "chain/PendingImages.h"

// The chains whose caches travel, in the order of their sections.
inline constexpr std::array<TTypesChain, 10> kCacheSectionOrder = {
    TTypesChain::Accounts, TTypesChain::MultiSigns, TTypesChain::VotingResults, TTypesChain::Commissions,
    TTypesChain::Transfers, TTypesChain::Tokens, TTypesChain::Mining, TTypesChain::Service,
    TTypesChain::ServiceResult, TTypesChain::Mined};

// The image size of a pending item of AKind and AVersion: version 0 of the
// ten kinds, and version 1 of transfers; -1 for any other pair.
int64_t CacheItemSize(TTypesChain AKind, uint8_t AVersion);

struct TCacheSection {
    TTypesChain Kind = TTypesChain::Main;
    TPendingImages Images;
};

// The buffer of the sections that hold images, in the order given; empty
// when none does.
TBytes PackCacheSections(const std::vector<TCacheSection>& ASections);

struct TCacheItem {
    TTypesChain Kind = TTypesChain::Main;
    TByteView Image;  // within the buffer read
};

// Reads a whole buffer into its items, in buffer order. True only when its
// layout holds throughout: sections that exactly fill it, Total equal to the
// sum of their counts, no count of 0, and every item an image of a kind and
// version CacheItemSize takes, its Length field that size and its header of
// the section's kind. Otherwise false with no item, AError and AInSection,
// the items read in the section where the layout broke. An empty buffer
// holds no item.
bool ReadCacheBuffer(TByteView AData, std::vector<TCacheItem>& AItems, std::string& AError, uint64_t& AInSection);
