// Cache-exchange buffers from a peer's bytes: the reader never reads past
// its input or crashes, takes a buffer only when its layout holds whole, and
// what it takes packs back into the input: every item an image of its
// section's kind and of its table size, which reads as a block whose own
// image is the item byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "facade/BytesToBaseBlock.h"
#include "facade/CacheBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const TByteView in(data, size);
    std::vector<TCacheItem> items;
    std::string error;
    uint64_t inSection = 0;
    if (!ReadCacheBuffer(in, items, error, inSection)) {
        if (error.empty() || !items.empty()) std::abort();
        return 0;
    }
    // Adjacent sections of one kind pack as one, 9 bytes shorter each.
    std::vector<TCacheSection> sections;
    for (const TCacheItem& item : items) {
        if (item.Image.data() < data || item.Image.data() + item.Image.size() > data + size) std::abort();
        const auto header = THeader::FromBytes(item.Image);
        if (!header || header->TypeBlock != item.Kind ||
            CacheItemSize(item.Kind, header->VersionData) != static_cast<int64_t>(item.Image.size()))
            std::abort();
        const auto block = BytesToBaseBlock(item.Image);
        if (!block || block->GetData() != TBytes(item.Image.begin(), item.Image.end())) std::abort();
        if (sections.empty() || sections.back().Kind != item.Kind) sections.push_back({item.Kind, {}});
        sections.back().Images.emplace_back(item.Image.begin(), item.Image.end());
    }
    const TBytes packed = PackCacheSections(sections);
    if (items.empty()) {
        // Nothing pending: no bytes, or a Total of 0 alone.
        if (!(size == 0 || (size == 8 && TBytes(in.begin(), in.end()) == TBytes(8, 0)))) std::abort();
        return 0;
    }
    if (packed.size() > size || (size - packed.size()) % 9 != 0) std::abort();
    if (packed.size() == size && packed != TBytes(in.begin(), in.end())) std::abort();
    return 0;
}
