// A run of block images kept back to back in one byte arena, with where each
// image ends: adding an image copies its bytes once, and clearing keeps the
// storage, so a cache that fills and empties again allocates nothing once it
// has grown to its usual size. Images are read as views into the arena,
// valid until the next change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

#include "AppCore/Types.h"

class TPendingImages {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TByteView;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = TByteView;

        const_iterator() = default;
        TByteView operator*() const { return (*FOwner)[FIndex]; }
        const_iterator& operator++() {
            ++FIndex;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++FIndex;
            return was;
        }
        bool operator==(const const_iterator& other) const { return FIndex == other.FIndex; }

    private:
        friend class TPendingImages;
        const_iterator(const TPendingImages* owner, size_t index) : FOwner(owner), FIndex(index) {}
        const TPendingImages* FOwner = nullptr;
        size_t FIndex = 0;
    };

    TPendingImages() = default;
    TPendingImages(std::initializer_list<TBytes> images) {
        for (const TBytes& image : images) push_back(image);
    }
    TPendingImages(TPendingImages&&) noexcept = default;
    TPendingImages& operator=(TPendingImages&&) noexcept = default;
    TPendingImages(const TPendingImages&) = default;
    TPendingImages& operator=(const TPendingImages&) = default;

    size_t size() const { return FEnds.size(); }
    bool empty() const { return FEnds.empty(); }
    // The bytes of every image together.
    size_t Bytes() const { return FData.size(); }
    TByteView operator[](size_t i) const {
        const size_t begin = i == 0 ? 0 : FEnds[i - 1];
        return TByteView(FData.data() + begin, FEnds[i] - begin);
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Adds a copy of the image after the others; a failed allocation leaves
    // the images as they were.
    void push_back(TByteView image) {
        if (FEnds.size() == FEnds.capacity()) FEnds.reserve(FEnds.capacity() < 16 ? 16 : FEnds.capacity() * 2);
        FData.insert(FData.end(), image.begin(), image.end());
        FEnds.push_back(FData.size());
    }
    template <std::contiguous_iterator It>
    void emplace_back(It first, It last) {
        push_back(TByteView(std::to_address(first), static_cast<size_t>(last - first)));
    }
    // Adds copies of every image of AOther after these, in their order.
    void Append(const TPendingImages& AOther) {
        FEnds.reserve(FEnds.size() + AOther.FEnds.size());
        const size_t base = FData.size();
        FData.insert(FData.end(), AOther.FData.begin(), AOther.FData.end());
        for (size_t end : AOther.FEnds) FEnds.push_back(base + end);
    }
    // Forgets every image, keeping the storage.
    void clear() noexcept {
        FData.clear();
        FEnds.clear();
    }
    // The bytes of image storage held, used or not.
    size_t Capacity() const { return FData.capacity(); }
    void swap(TPendingImages& AOther) noexcept {
        FData.swap(AOther.FData);
        FEnds.swap(AOther.FEnds);
    }

    // Each image as an array of its own.
    TArrayBytes ToArray() const {
        TArrayBytes out;
        out.reserve(size());
        for (TByteView image : *this) out.emplace_back(image.begin(), image.end());
        return out;
    }

private:
    TBytes FData;
    std::vector<size_t> FEnds;  // image i is FData[FEnds[i - 1], FEnds[i]), image 0 starts at 0
};
