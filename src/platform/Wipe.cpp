#include "platform/Wipe.h"

#include <string.h>

#include <algorithm>

namespace platform {

void WipeMemory(void* AData, size_t ASize) noexcept {
    if (AData && ASize > 0) ::explicit_bzero(AData, ASize);
}

void WipeText(std::string& AText) noexcept {
    // Growing to the capacity never reallocates, and makes every byte of the
    // buffer part of the text, so it may be written.
    AText.resize(AText.capacity());
    WipeMemory(AText.data(), AText.size());
    AText.clear();
}

void WipeTexts(std::vector<std::string>& ATexts) noexcept {
    for (std::string& text : ATexts) WipeText(text);
    ATexts.clear();
}

void WipingAppend(std::string& ABuffer, std::string_view AMore) {
    const size_t size = ABuffer.size() + AMore.size();
    if (size > ABuffer.capacity()) {
        std::string grown;
        grown.reserve(std::max(size, 2 * ABuffer.capacity()));
        grown.append(ABuffer);
        WipeText(ABuffer);
        ABuffer.swap(grown);
    }
    ABuffer.append(AMore);
}

void WipingErase(std::string& ABuffer, size_t ACount) noexcept {
    const size_t size = ABuffer.size();
    if (ACount > size) ACount = size;
    ABuffer.erase(0, ACount);
    // The bytes past the new end still hold the old tail.
    ABuffer.resize(size);
    WipeMemory(ABuffer.data() + (size - ACount), ACount);
    ABuffer.resize(size - ACount);
}

}  // namespace platform
