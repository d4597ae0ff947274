// The byte form shared by every transaction and payload record of the block
// kinds. A record derives from TTrxRecord<Self, N>, lists its fields once,
//     template <class S> void Fields(S& s) { s(FieldA, FieldB, OwnerSign); }
// and gets its size, its conversions and the two concatenations.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>

#include "AppCore/ByteIO.h"

template <class Derived, size_t N>
struct TTrxRecord {
    static constexpr size_t Size = N;
    static constexpr int32_t GetSize() { return static_cast<int32_t>(N); }

    // Exactly N bytes.
    TBytes ToBytes() const {
        TBytes b = ToBytesOf(static_cast<const Derived&>(*this));
        CheckSize(b.size());
        return b;
    }
    // The record in the first N bytes of `b`; nothing when `b` is shorter.
    static std::optional<Derived> FromBytes(TByteView b) {
        if (b.size() < N) return std::nullopt;
        ByteReader r(b.first(N));
        Derived d{};
        r.Get(d);
        CheckSize(r.Position());
        if (!r.Done()) return std::nullopt;
        return d;
    }

    friend TBytes operator+(const TBytes& a, const Derived& d) { return BytesThenRecord(a, d); }
    friend TBytes operator+(const Derived& d, TByteView a) { return RecordThenBytes(d, a); }

private:
    // The field list must add up to N bytes; a mismatch is a programming error.
    static void CheckSize(size_t n) {
        if (n != N) throw std::logic_error("record field list does not add up to its declared size");
    }
};
