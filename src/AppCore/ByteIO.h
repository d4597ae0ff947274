// The one little-endian byte writer and bounds-checked byte reader behind every
// record, block, packet and frame of the node.
//
// A layout is declared once, as a list of fields, by a member template
//     template <class S> void Fields(S& s) { s(FA, FB, FC); }
// which `ByteWriter` and `ByteReader` both walk: the same declaration writes and
// reads the record, so the two forms can never drift apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using TBytes = std::vector<uint8_t>;
using TByteView = std::span<const uint8_t>;

namespace byteio_detail {
template <class T, bool = std::is_enum_v<T>>
struct Unsigned {
    using type = std::make_unsigned_t<T>;
};
template <class T>
struct Unsigned<T, true> {
    using type = std::make_unsigned_t<std::underlying_type_t<T>>;
};
}  // namespace byteio_detail
// The unsigned integer of the same width as an integer or enumeration type.
template <class T>
using UnsignedOf = typename byteio_detail::Unsigned<T>::type;


class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(size_t reserve) { buf_.reserve(reserve); }
    // Writes into `reuse`, emptied first, so that its storage serves again.
    explicit ByteWriter(TBytes&& reuse) : buf_(std::move(reuse)) { buf_.clear(); }

    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    void Put(T v) {
        using U = UnsignedOf<T>;
        U u = static_cast<U>(v);
        for (size_t i = 0; i < sizeof(U); ++i) buf_.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    void Put(bool v) { buf_.push_back(v ? 1 : 0); }
    template <size_t N>
    void Put(const std::array<uint8_t, N>& a) { buf_.insert(buf_.end(), a.begin(), a.end()); }
    template <class T>
        requires requires(const T& t, ByteWriter& w) { t.WriteTo(w); }
    void Put(const T& t) { t.WriteTo(*this); }
    template <class T>
        requires requires(T& t) { t.Fields(std::declval<ByteWriter&>()); } &&
                 (!requires(const T& t, ByteWriter& w) { t.WriteTo(w); })
    void Put(const T& t) { const_cast<T&>(t).Fields(*this); }

    void PutBytes(TByteView b) { buf_.insert(buf_.end(), b.begin(), b.end()); }
    void PutBytes(const void* p, size_t n) {
        auto* c = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), c, c + n);
    }
    // Zero bytes, for reserved or padding space.
    void PutZeros(size_t n) { buf_.insert(buf_.end(), n, 0); }

    // Writes every argument in order.
    template <class... Ts>
    void operator()(const Ts&... vs) { (Put(vs), ...); }

    size_t Size() const { return buf_.size(); }
    const TBytes& Bytes() const& { return buf_; }
    TBytes Take() { return std::move(buf_); }

private:
    TBytes buf_;
};

// Reads from a view it does not own. A read past the end sets the failure flag,
// yields zero values and leaves the position where it was; once failed, every
// later read fails too, so a caller may read a whole record and test `Ok` once.
class ByteReader {
public:
    explicit ByteReader(TByteView in) : in_(in) {}

    template <class T>
        requires std::is_integral_v<T> || std::is_enum_v<T>
    void Get(T& v) {
        using U = UnsignedOf<T>;
        v = T{};
        if (!Need(sizeof(U))) return;
        U u = 0;
        for (size_t i = 0; i < sizeof(U); ++i) u |= static_cast<U>(static_cast<U>(in_[pos_ + i]) << (8 * i));
        pos_ += sizeof(U);
        v = static_cast<T>(u);
    }
    void Get(bool& v) {
        uint8_t b = 0;
        Get(b);
        v = b != 0;
    }
    template <size_t N>
    void Get(std::array<uint8_t, N>& a) {
        a.fill(0);
        if (!Need(N)) return;
        std::memcpy(a.data(), in_.data() + pos_, N);
        pos_ += N;
    }
    template <class T>
        requires requires(T& t, ByteReader& r) { t.ReadFrom(r); }
    void Get(T& t) { t.ReadFrom(*this); }
    template <class T>
        requires requires(T& t) { t.Fields(std::declval<ByteReader&>()); } &&
                 (!requires(T& t, ByteReader& r) { t.ReadFrom(r); })
    void Get(T& t) { t.Fields(*this); }

    // Reads every argument in order.
    template <class... Ts>
    void operator()(Ts&... vs) { (Get(vs), ...); }

    template <class T>
    T Read() {
        T v{};
        Get(v);
        return v;
    }

    // A view of the next n bytes (empty and failed when fewer remain).
    TByteView View(uint64_t n) {
        if (!Need(n)) return {};
        TByteView v = in_.subspan(pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return v;
    }
    TBytes ReadBytes(uint64_t n) {
        TByteView v = View(n);
        return TBytes(v.begin(), v.end());
    }
    void Skip(uint64_t n) { (void)View(n); }

    bool Ok() const { return ok_; }
    void Fail() { ok_ = false; }
    size_t Position() const { return pos_; }
    size_t Remaining() const { return in_.size() - pos_; }
    bool AtEnd() const { return pos_ == in_.size(); }
    // True when every byte was read and nothing failed: the usual test of an
    // input that must be exactly one record.
    bool Done() const { return ok_ && AtEnd(); }

private:
    bool Need(uint64_t n) {
        if (!ok_ || n > in_.size() - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }
    TByteView in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Record + bytes and bytes + record, in operand order: the record's bytes and
// the other bytes written once into a buffer of the final size, so no
// reallocation or temporary copy is left behind (records may hold key bytes).
template <class T>
TBytes RecordThenBytes(const T& record, TByteView tail) {
    ByteWriter w(T::Size + tail.size());
    w.Put(record);
    w.PutBytes(tail);
    return w.Take();
}
template <class T>
TBytes BytesThenRecord(TByteView head, const T& record) {
    ByteWriter w(head.size() + T::Size);
    w.PutBytes(head);
    w.Put(record);
    return w.Take();
}

// A record that declares its byte size as a static constant Size.
template <class T>
concept StaticSized = requires { &T::Size; } && !std::is_member_pointer_v<decltype(&T::Size)> &&
                      std::is_integral_v<std::remove_cvref_t<decltype(T::Size)>>;

// Writes a record that lists its fields into a new byte array, allocated once
// when the record declares its Size.
template <class T>
TBytes ToBytesOf(const T& t) {
    ByteWriter w;
    if constexpr (StaticSized<T>) w = ByteWriter(T::Size);
    w.Put(t);
    return w.Take();
}

// Reads a record that must fill the input exactly; false (and a default record)
// on any other length.
template <class T>
bool FromBytesExact(TByteView in, T& out) {
    ByteReader r(in);
    T t{};
    r.Get(t);
    if (!r.Done()) {
        out = T{};
        return false;
    }
    out = t;
    return true;
}
