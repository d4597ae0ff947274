/*
 * Writes and reads the buffer that carries pending images between nodes. Packing sizes the buffer
 * in one pass and fills it in a second; reading walks the sections once and checks each count and
 * length before relying on it. CacheItemSize decides which kinds and versions are accepted, and
 * the reader holds every item to the exact size it gives.
 */
#include "facade/CacheBuffer.h"

#include <algorithm>

int64_t CacheItemSize(TTypesChain AKind, uint8_t AVersion) {
    if (std::find(kCacheSectionOrder.begin(), kCacheSectionOrder.end(), AKind) == kCacheSectionOrder.end()) return -1;
    if (AVersion != 0 && !(AKind == TTypesChain::Transfers && AVersion == 1)) return -1;
    return BlockSizeByType(AKind, AVersion);
}

// Both passes must skip the same empty sections, or the size and Total would not match what is
// written. One section with two images of 200 bytes takes 8 for Total, 9 for kind and count, 16
// for two lengths and 400 for the images: 433 bytes.
TBytes PackCacheSections(const std::vector<TCacheSection>& ASections) {
    uint64_t total = 0;
    size_t size = 8;
    for (const TCacheSection& s : ASections) {
        if (s.Images.empty()) continue;
        total += s.Images.size();
        size += 9 + 8 * s.Images.size() + s.Images.Bytes();
    }
    if (total == 0) return {};
    ByteWriter w(size);
    w.Put(total);
    for (const TCacheSection& s : ASections) {
        if (s.Images.empty()) continue;
        w.Put(static_cast<uint8_t>(s.Kind));
        w.Put(static_cast<uint64_t>(s.Images.size()));
        for (TByteView image : s.Images) {
            w.Put(static_cast<uint64_t>(image.size()));
            w.PutBytes(image);
        }
    }
    return w.Take();
}

namespace {

// Appends items as it goes, so after a failure AItems may hold those read before the break;
// ReadCacheBuffer discards them.
bool ReadLayout(TByteView AData, std::vector<TCacheItem>& AItems, std::string& AError, uint64_t& AInSection) {
    if (AData.empty()) return true;
    ByteReader r(AData);
    const auto total = r.Read<uint64_t>();
    if (!r.Ok()) {
        AError = "the buffer ends inside Total";
        return false;
    }
    // Never exceeds total, because each section's count is checked against total - counted first;
    // that keeps the unsigned subtraction from wrapping. With a total of 5 and 3 counted, a
    // section of 3 is refused.
    uint64_t counted = 0;
    while (!r.AtEnd()) {
        AInSection = 0;
        const auto kind = static_cast<TTypesChain>(r.Read<uint8_t>());
        const auto count = r.Read<uint64_t>();
        if (!r.Ok()) {
            AError = "the buffer ends inside a section's kind or count";
            return false;
        }
        if (count == 0) {
            AError = "a section of " + TypesChainToStr(kind) + " has no item";
            return false;
        }
        // Every item takes at least its length field, so no count can ask
        // for more items than the bytes left can hold.
        if (count > r.Remaining() / 8 || count > total - counted) {
            AError = "a section of " + TypesChainToStr(kind) + " counts more items than the buffer holds";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i, ++AInSection) {
            const auto length = r.Read<uint64_t>();
            // One Ok check covers both the length and the image, so the view must not be used
            // before it.
            const TByteView image = r.View(length);
            if (!r.Ok()) {
                AError = "the buffer ends inside an item";
                return false;
            }
            const auto header = THeader::FromBytes(image);
            if (!header) {
                AError = "an item holds no header";
                return false;
            }
            if (header->TypeBlock != kind) {
                AError = "an item of kind " + TypesChainToStr(header->TypeBlock) + " in a section of " +
                         TypesChainToStr(kind);
                return false;
            }
            const int64_t size = CacheItemSize(kind, header->VersionData);
            if (size < 0) {
                AError = "no item of " + TypesChainToStr(kind) + " version " +
                         std::to_string(header->VersionData) + " is taken";
                return false;
            }
            if (length != static_cast<uint64_t>(size)) {
                AError = "an item of " + std::to_string(length) + " bytes, not " + std::to_string(size);
                return false;
            }
            // The item is a view into AData, not a copy, so the buffer must outlive the items.
            AItems.push_back({kind, image});
        }
        counted += count;
    }
    // Only a shortfall can get here, since a section that goes over Total was refused above.
    if (counted != total) {
        AError = "Total " + std::to_string(total) + " but " + std::to_string(counted) + " items";
        return false;
    }
    return true;
}

}  // namespace

bool ReadCacheBuffer(TByteView AData, std::vector<TCacheItem>& AItems, std::string& AError, uint64_t& AInSection) {
    AItems.clear();
    AError.clear();
    AInSection = 0;
    if (ReadLayout(AData, AItems, AError, AInSection)) return true;
    AItems.clear();
    return false;
}
