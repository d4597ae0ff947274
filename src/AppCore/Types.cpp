#include "AppCore/Types.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "AppCore/CryptoCore/Base58.h"
#include "platform/Clock.h"

std::atomic<std::shared_ptr<IBasePaths>> Paths;
std::atomic<TNodeState> NodeState{TNodeState::Validator};
std::atomic<TNET> CurrentNet{TNET::MAINNET};
std::atomic<bool> MainConnected{false};
TLanguages UILanguage = TLanguages::Russian;
std::string DecimalSeparatorText;
std::string OtherDecimalSeparator;
TStrings ProgramArgs;

std::string FirstProgramArg() { return ProgramArgs.empty() ? std::string() : ProgramArgs.front(); }

// "-p" takes the folder as its next word, so "init" is looked for after it: {"-p", "data", "init"}
// and {"-p", "data", "false", "init"} are true, while {"-p", "init"} is false because "init" is
// then the folder.
bool StartedWithInit() {
    const TStrings& a = ProgramArgs;
    if (!a.empty() && a[0] == "init") return true;
    if (a.size() < 3 || a[0] != "-p") return false;
    return a[2] == "init" || (a[2] == "false" && a.size() > 3 && a[3] == "init");
}

std::atomic<bool> InitialSpeaker{false};

bool InitialSpeakerOf(TNodeState AConfigured) { return AConfigured == TNodeState::Speaker && StartedWithInit(); }

std::string TNETName(TNET v) {
    switch (v) {
        case TNET::MAINNET: return "MAINNET";
        case TNET::TESTNET: return "TESTNET";
        case TNET::LABNET: return "LABNET";
    }
    // Reached when the value was cast from a number outside the enum; the number itself is shown.
    return std::to_string(static_cast<int>(v));
}

std::string TNodeStateName(TNodeState v) {
    switch (v) {
        case TNodeState::Validator: return "Validator";
        case TNodeState::FullNode: return "FullNode";
        case TNodeState::Client: return "Client";
        case TNodeState::Speaker: return "Speaker";
        case TNodeState::Invalid: return "Invalid";
    }
    return std::to_string(static_cast<int>(v));
}

template <class Derived, size_t N>
std::string TBase58Record<Derived, N>::ToString() const {
    return BytesEncodeBase58(this->View());
}

template <class Derived, size_t N>
Derived TBase58Record<Derived, N>::FromString(std::string_view text) {
    if (text.empty()) return Derived{};
    TBytes b = BytesDecodeBase58(text);
    Derived d;
    // Decoded bytes fill the record from the front: short input leaves zeros at the end and bytes
    // past N are dropped.
    if (!b.empty()) std::memcpy(d.data.data(), b.data(), b.size() < N ? b.size() : N);
    return d;
}

// The member bodies above are visible in this source alone, so each record type used elsewhere
// needs an instantiation here; a new Base58 record without one fails to link.
template struct TBase58Record<THash, 32>;
template struct TBase58Record<TSignedHash, 64>;
template struct TBase58Record<TPrivateKey, 424>;
template struct TBase58Record<TPublicKey, 96>;

THash THash::FromBytes(TByteView b) {
    THash h;
    // Stricter than the base record's FromBytes, which this one hides: a short or long input gives
    // the zero hash, not a padded or cut one.
    if (b.size() == Size) std::memcpy(h.data.data(), b.data(), Size);
    return h;
}

std::string THash::ToHexStr() const { return BytesToHex0x(View()); }

std::string operator+(std::string_view text, const THash& h) { return std::string(text) + h.ToString(); }
std::string operator+(const THash& h, std::string_view text) { return h.ToString() + std::string(text); }

std::string TrimText(std::string_view s) {
    // b and e close in from both ends and stop when they meet, so text made of blanks alone gives
    // an empty result.
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return std::string(s.substr(b, e - b));
}

std::string BytesToHex(TByteView b) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(2 * b.size());
    for (uint8_t x : b) {
        out.push_back(hex[x >> 4]);
        out.push_back(hex[x & 15]);
    }
    return out;
}

std::string BytesToHex0x(TByteView b) {
    // all_of is true for an empty range, so an empty input gives "0x0" too.
    if (std::all_of(b.begin(), b.end(), [](uint8_t x) { return x == 0; })) return "0x0";
    return "0x" + BytesToHex(b);
}

namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

TBytes Hex0xToBytes(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        // The prefix is dropped wherever it stands, not just at the front: "0x120x34" becomes
        // "1234".
        if (text.compare(i, 2, "0x") == 0) {
            i += 2;
        } else {
            s.push_back(text[i++]);
        }
    }
    // nearbyint in the default rounding mode sends halves to the even number: 5 digits give 2
    // bytes and the last digit is lost, 7 digits give 4 bytes with the last one left zero.
    const size_t count = static_cast<size_t>(std::nearbyint(static_cast<double>(s.size()) / 2.0));
    TBytes out(count, 0);
    // The second condition stops before a lone last digit, which has no partner to form a byte.
    for (size_t i = 0; i < count && 2 * i + 1 < s.size(); ++i) {
        const int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
        // The bytes from the bad pair on stay zero, and the length is not reduced: "12zz34" gives
        // 12 00 00.
        if (hi < 0 || lo < 0) break;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return out;
}

std::string FormatAmount(uint64_t units, unsigned decimals) {
    using u128 = unsigned __int128;
    // 10 to the power 38 is the largest power of ten that fits in 128 bits; one more step would
    // overflow scale.
    if (decimals > 38) decimals = 38;
    u128 scale = 1;
    for (unsigned i = 0; i < decimals; ++i) scale *= 10;
    u128 whole = units / scale;
    u128 frac = units % scale;
    unsigned shown = decimals;
    if (decimals > 8) {
        // Round to 8 decimals, half away from zero.
        u128 cut = 1;
        for (unsigned i = 0; i < decimals - 8; ++i) cut *= 10;
        // Adding half of cut before the division rounds up from the middle. With 9 decimals,
        // 1999999999 units have frac 999999999 and cut 10, so frac becomes 100000000; the carry
        // below turns that into whole 2 and frac 0, shown as "2".
        frac = (frac + cut / 2) / cut;
        shown = 8;
        if (frac >= 100000000) {
            frac -= 100000000;
            whole += 1;
        }
    }
    char buf[40];  // a 128-bit value has at most 39 decimal digits
    size_t at = sizeof buf;
    u128 w = whole;
    // Digits are written from the end of the buffer backwards; the body runs at least once, so 0
    // gives "0".
    do {
        buf[--at] = static_cast<char>('0' + static_cast<int>(w % 10));
        w /= 10;
    } while (w > 0);
    std::string digits(buf + at, sizeof buf - at);
    std::string fr(shown, '0');
    // Filling from the right keeps the leading zeros of the fraction: 1050000 units with 6
    // decimals give frac 50000, then "050000", and after trimming "1.05".
    for (unsigned i = shown; i-- > 0; frac /= 10) fr[i] = static_cast<char>('0' + static_cast<int>(frac % 10));
    while (!fr.empty() && fr.back() == '0') fr.pop_back();
    if (fr.empty()) return digits;
    return digits + (DecimalSeparatorText.empty() ? std::string(".") : DecimalSeparatorText) + fr;
}

std::string JoinStrings(const TStrings& items, std::string_view separator) {
    std::string out;
    for (const auto& item : items) {
        // The separator goes before the first item as well: "a" and "b" with "," give ",a,b".
        out += separator;
        out += item;
    }
    return out;
}

TStrings SplitWords(std::string_view text) {
    TStrings out;
    if (text.empty()) return out;
    // Sized once, so no growth leaves copies of short words (a password) in
    // freed storage.
    out.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), ' ')) + 1);
    size_t start = 0;
    for (;;) {
        const size_t pos = text.find(' ', start);
        if (pos == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        // Two blanks in a row give an empty item, so "a  b" splits into "a", "" and "b" and word
        // positions stay countable.
        out.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

TBytes Int64ToBytes(int64_t v) {
    ByteWriter w(8);
    w.Put(v);
    return w.Take();
}

int64_t Int64FromBytes(TByteView b) {
    ByteReader r(b);
    return r.Read<int64_t>();  // 0 when fewer than 8 bytes are given
}

TBytes Int32ToBytes(int32_t v) {
    ByteWriter w(4);
    w.Put(v);
    return w.Take();
}

std::string UInt64Text(uint64_t v) { return std::to_string(v); }

std::string ElapsedTimeText(int64_t startUnixMillis) {
    int64_t span = platform::UnixMillisNow() - startUnixMillis;
    // A start time in the future, as after a clock change, counts as no elapsed time.
    if (span < 0) span = 0;
    // The span is treated as a moment after the Unix epoch so that the date formatter can split
    // it; 25 hours therefore show as "01:00:00.000".
    platform::DateTime t = platform::UtcFromUnixMillis(span);
    return platform::FormatDateTime(t, "hh:nn:ss.zzz");
}
