// The fixed-size value records of the node (hashes, signatures, keys, names,
// symbols), the network and node-state kinds, small text and byte helpers and
// the program-wide globals.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "AppCore/ByteIO.h"

using TArrayBytes = std::vector<TBytes>;
using TStrings = std::vector<std::string>;
// The answer channel of the handler's GUI and web-data commands.
using TCallBack = std::function<void(const TStrings& Arg1)>;

enum class TNET : uint8_t { MAINNET = 0, TESTNET = 1, LABNET = 2 };
enum class TNodeState : uint8_t { Validator = 0, FullNode = 1, Client = 2, Speaker = 3, Invalid = 4 };
enum class TLanguages : uint8_t { Russian = 0, English = 1 };

std::string TNETName(TNET v);
std::string TNodeStateName(TNodeState v);

// A record of N bytes whose byte form is those bytes, with no length prefix.
// Conversions never fail: shorter input leaves zero bytes at the end, longer
// input is cut.
template <class Derived, size_t N>
struct TFixedRecord {
    static constexpr size_t Size = N;
    std::array<uint8_t, N> data{};

    TBytes ToBytes() const { return TBytes(data.begin(), data.end()); }
    TByteView View() const { return TByteView(data.data(), N); }
    static Derived FromBytes(TByteView b) {
        Derived d;
        if (!b.empty()) std::memcpy(d.data.data(), b.data(), b.size() < N ? b.size() : N);
        return d;
    }
    void Clear() { data.fill(0); }
    bool IsEmpty() const {
        for (uint8_t b : data)
            if (b) return false;
        return true;
    }
    static Derived Empty() { return Derived{}; }
    friend bool operator==(const Derived& a, const Derived& b) { return a.data == b.data; }

    void WriteTo(ByteWriter& w) const { w.Put(data); }
    void ReadFrom(ByteReader& r) { r.Get(data); }

    // Record + bytes and bytes + record, in operand order.
    friend TBytes operator+(const Derived& a, TByteView b) { return RecordThenBytes(a, b); }
    friend TBytes operator+(const TBytes& b, const Derived& a) { return BytesThenRecord(b, a); }
};

// Records whose text form is Base58 of their bytes.
template <class Derived, size_t N>
struct TBase58Record : TFixedRecord<Derived, N> {
    std::string ToString() const;
    static Derived FromString(std::string_view text);
};

// A SHA-256 digest: block hashes, account addresses, wallet names.
struct THash : TBase58Record<THash, 32> {
    // Exactly 32 bytes are taken as they are; any other length gives all zero.
    static THash FromBytes(TByteView b);
    // "0x" and 64 lower-case hexadecimal digits, or "0x0" for the zero hash.
    std::string ToHexStr() const;
};
struct TSignedHash : TBase58Record<TSignedHash, 64> {};
struct TPrivateKey : TBase58Record<TPrivateKey, 424> {};
struct TPublicKey : TBase58Record<TPublicKey, 96> {};

// UTF-8 text padded with zero bytes. The text form keeps the padding as U+0000
// characters; callers that show, sort or look up a name trim it first.
template <class Derived, size_t N>
struct TTextRecord : TFixedRecord<Derived, N> {
    std::string ToString() const { return std::string(reinterpret_cast<const char*>(this->data.data()), N); }
    static Derived FromString(std::string_view text) {
        return Derived::FromBytes(TByteView(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    }
    // The text form with its padding compared exactly.
    friend bool operator==(const Derived& a, std::string_view text) { return a.ToString() == text; }
    // Text + record and record + text, in operand order, with the padding.
    friend std::string operator+(std::string_view text, const Derived& a) { return std::string(text) + a.ToString(); }
    friend std::string operator+(const Derived& a, std::string_view text) { return a.ToString() + std::string(text); }
};
struct TName : TTextRecord<TName, 32> {};
struct TSymbol : TTextRecord<TSymbol, 5> {};

std::string operator+(std::string_view text, const THash& h);
std::string operator+(const THash& h, std::string_view text);

template <class T>
struct FixedRecordHasher {
    size_t operator()(const T& r) const noexcept {
        size_t h = 1469598103934665603ull;
        for (uint8_t b : r.data) h = (h ^ b) * 1099511628211ull;
        return h;
    }
};
template <>
struct std::hash<THash> {
    size_t operator()(const THash& h) const noexcept {
        size_t v;
        std::memcpy(&v, h.data.data(), sizeof v);  // a digest is already uniform
        return v;
    }
};
template <>
struct std::hash<TSymbol> : FixedRecordHasher<TSymbol> {};
template <>
struct std::hash<TName> : FixedRecordHasher<TName> {};

// Removes blanks and control characters (U+0000 padding included) at both ends.
std::string TrimText(std::string_view s);

// Two lower-case hex digits per byte.
std::string BytesToHex(TByteView b);
// "0x" and two lower-case hex digits per byte; "0x0" when every digit is 0.
std::string BytesToHex0x(TByteView b);
// Drops every "0x", sizes the result to half the remaining length (rounded,
// halves to even) and fills it from hex pairs until the first bad pair.
TBytes Hex0xToBytes(std::string_view text);

// The amount of `units` smallest units of a token with `decimals` decimals as
// "#################0.########": at most 8 decimals (rounded), no trailing
// zeros, the locale's decimal separator. Computed in integers, exact for any
// 64-bit amount.
std::string FormatAmount(uint64_t units, unsigned decimals);

// Starts empty and, per item, appends the separator and then the item.
std::string JoinStrings(const TStrings& items, std::string_view separator);
// Splits at every blank: n blanks give n + 1 items; the empty text gives none.
TStrings SplitWords(std::string_view text);
inline size_t StringArrayLength(const TStrings& a) { return a.size(); }
inline bool StringArrayIsEmpty(const TStrings& a) { return a.empty(); }

TBytes Int64ToBytes(int64_t v);
int64_t Int64FromBytes(TByteView b);
TBytes Int32ToBytes(int32_t v);
std::string UInt64Text(uint64_t v);

// The time from `startUnixMillis` to now, "hh:nn:ss.zzz" (hours within the day).
std::string ElapsedTimeText(int64_t startUnixMillis);

// Queues to the main thread: MainConnected := AValue, then nOnMainConnect
// (10 10) or nOnMainDisconnect (11 11). Runs at once on the main thread.
void ChangeConnected(bool AValue);

class IBasePaths;

// Program-wide globals.
// Folders of the running network. The configuration replaces it while other
// threads read it, so every reader takes one snapshot (`Paths.load()`) and
// works from that copy.
extern std::atomic<std::shared_ptr<IBasePaths>> Paths;
extern std::atomic<TNodeState> NodeState;
extern std::atomic<TNET> CurrentNet;
extern std::atomic<bool> MainConnected;
extern TLanguages UILanguage;
extern std::string DecimalSeparatorText;
extern std::string OtherDecimalSeparator;
// The words after the program name, as given; the first word is asked for by
// several parts (a node started with "init" acts as the initial speaker).
extern TStrings ProgramArgs;
// The first command-line word, or the empty text.
std::string FirstProgramArg();
// True when the node was started as the initial speaker: a first word "init",
// or "-p FOLDER init", or "-p FOLDER false init".
bool StartedWithInit();
// Set once at start, before the chains open, from the configured node state
// and the start words: true on the network's initial speaker (configured as
// Speaker and started with "init"). The live NodeState is Invalid until the
// system check, so what must hold for every block (the balance rule of the
// initial speaker) reads this fact: a block taken again from the chain when
// an index is completed on open counts as it did when it was written.
extern std::atomic<bool> InitialSpeaker;
// Whether a node configured with AConfigured and started with ProgramArgs
// is the initial speaker.
bool InitialSpeakerOf(TNodeState AConfigured);
