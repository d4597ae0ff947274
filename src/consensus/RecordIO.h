// Field adaptors for the variable parts of the consensus records, so that a
// record declares its whole layout once in `Fields` and the byte writer and
// reader both walk it. The reader never allocates from a length it has not
// checked against the bytes that remain.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "AppCore/ByteIO.h"

// `Count` integers of one width. Written: every element of the vector (the
// record keeps the count equal to the vector's size before writing). Read:
// as many elements as the count field read before it says.
template <class T, class CountT>
struct CountedItems {
    std::vector<T>& Items;
    const CountT& Count;

    void WriteTo(ByteWriter& w) const {
        for (const T& v : Items) w.Put(v);
    }
    void ReadFrom(ByteReader& r) {
        Items.clear();
        const uint64_t n = static_cast<uint64_t>(Count);
        if (n > r.Remaining() / sizeof(T)) {
            r.Fail();
            return;
        }
        Items.resize(static_cast<size_t>(n));
        for (T& v : Items) r.Get(v);
    }
};
template <class T, class CountT>
CountedItems<T, CountT> Counted(std::vector<T>& items, const CountT& count) {
    return {items, count};
}

// `Count` bytes. Written: the first `Count` bytes of the array, zeros where it
// is shorter. Read: the next `Count` bytes.
template <class CountT>
struct CountedBytes {
    TBytes& Bytes;
    const CountT& Count;

    void WriteTo(ByteWriter& w) const {
        const uint64_t n = static_cast<uint64_t>(Count);
        const size_t have = static_cast<size_t>(std::min<uint64_t>(n, Bytes.size()));
        w.PutBytes(Bytes.data(), have);
        w.PutZeros(static_cast<size_t>(n - have));
    }
    void ReadFrom(ByteReader& r) { Bytes = r.ReadBytes(static_cast<uint64_t>(Count)); }
};
template <class CountT>
CountedBytes<CountT> Counted(TBytes& bytes, const CountT& count) {
    return {bytes, count};
}

// A double as the 8 bytes of its IEEE form.
struct DoubleField {
    double& Value;

    void WriteTo(ByteWriter& w) const { w.Put(std::bit_cast<uint64_t>(Value)); }
    void ReadFrom(ByteReader& r) { Value = std::bit_cast<double>(r.Read<uint64_t>()); }
};

// A record with a `Fields` list written into a new array (writing walks the
// list without changing the record).
template <class T>
TBytes WriteFields(const T& record, size_t reserve = 0) {
    ByteWriter w(reserve);
    const_cast<T&>(record).Fields(w);
    return w.Take();
}
