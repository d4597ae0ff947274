// Reads one operation per line from standard input and prints its result, so
// that a script can compare the big integers and the RSA code with an
// independent computation. Numbers are lower-case hexadecimal without prefix.
//
//   add A B | sub A B | mul A B | divmod A B | mod A B | powmod A E M | gcd A B
//   extgcd A B | inv A M | shl A n | shr A n | cmp A B | prime A | bits A
//   genkey BITS                 -> n d e p q phi e1 e2
//   fromprimes BITS P Q         -> n d e phi e1 e2, or "error: <text>"
//   sign BITS N D P Q MSG       -> signature bytes (P, Q may be 0: no primes)
//   check BITS N SIG            -> message bytes, or "error: <text>"
#include <iostream>
#include <sstream>
#include <string>

#include "AppCore/CryptoCore/HugeWord.h"
#include "AppCore/CryptoCore/RSAKeys.h"

namespace {

HugeWord FromHex(const std::string& s) {
    HugeWord x;
    for (char c : s) {
        uint32_t v = c <= '9' ? uint32_t(c - '0') : uint32_t(c - 'a' + 10);
        HugeWordShl(x, 4);
        HugeWord d;
        HugeWordAssignWord32(d, v);
        HugeWordAdd(x, d);
    }
    return x;
}

std::string ToHex(const HugeWord& x) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (int32_t i = x.Used - 1; i >= 0; --i)
        for (int k = 7; k >= 0; --k) s.push_back(digits[(x.Data[i] >> (4 * k)) & 15]);
    size_t nz = s.find_first_not_of('0');
    return nz == std::string::npos ? "0" : s.substr(nz);
}

std::string Signed(const SignedHugeWord& x) { return std::to_string(int(x.Sign)) + " " + ToHex(x.Value); }

TBytes BytesFromHex(const std::string& s) {
    TBytes b;
    for (size_t i = 0; i + 1 < s.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}

std::string BytesToHex(const TBytes& b) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t c : b) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s.empty() ? "-" : s;
}

std::string Run(std::istringstream& in) {
    std::string op, a, b, c;
    in >> op;
    if (op == "add" || op == "sub" || op == "mul" || op == "divmod" || op == "mod" || op == "gcd" ||
        op == "extgcd" || op == "inv" || op == "cmp") {
        in >> a >> b;
        HugeWord x = FromHex(a), y = FromHex(b), r, q;
        if (op == "add") return HugeWordAdd(x, y), ToHex(x);
        if (op == "sub") {
            int s = HugeWordSubtract(x, y);
            return std::to_string(s) + " " + ToHex(x);
        }
        if (op == "mul") return HugeWordMultiply(r, x, y), ToHex(r);
        if (op == "divmod") return HugeWordDivide(x, y, q, r), ToHex(q) + " " + ToHex(r);
        if (op == "mod") return HugeWordMod(x, y, r), ToHex(r);
        if (op == "gcd") return HugeWordGcd(x, y, r), ToHex(r);
        if (op == "cmp") return std::to_string(HugeWordCompare(x, y));
        if (op == "inv") return HugeWordInverseMod(x, y, r) ? ToHex(r) : "none";
        SignedHugeWord sx, sy;
        HugeWordExtendedGcd(x, y, r, sx, sy);
        return ToHex(r) + " " + Signed(sx) + " " + Signed(sy);
    }
    if (op == "powmod") {
        in >> a >> b >> c;
        HugeWord x = FromHex(a), e = FromHex(b), m = FromHex(c), r;
        HugeWordPowerMod(x, e, m, r);
        return ToHex(r);
    }
    if (op == "shl" || op == "shr") {
        int n = 0;
        in >> a >> n;
        HugeWord x = FromHex(a);
        op == "shl" ? HugeWordShl(x, n) : HugeWordShr(x, n);
        return ToHex(x);
    }
    if (op == "prime") {
        in >> a;
        return std::to_string(static_cast<int>(HugeWordIsProbablePrime(FromHex(a))));
    }
    if (op == "bits") {
        in >> a;
        return std::to_string(HugeWordBitLength(FromHex(a)));
    }
    if (op == "genkey") {
        int bits = 0;
        in >> bits;
        TRSAPrivateKey k;
        RSAGenerateKey(bits, k);
        return ToHex(k.Modulus) + " " + ToHex(k.Exponent) + " " + ToHex(k.PublicExponent) + " " + ToHex(k.Prime1) +
               " " + ToHex(k.Prime2) + " " + ToHex(k.Phi) + " " + ToHex(k.Exponent1) + " " + ToHex(k.Exponent2);
    }
    if (op == "fromprimes") {
        int bits = 0;
        in >> bits >> a >> b;
        TRSAPrivateKey k;
        k.Prime1 = FromHex(a);
        k.Prime2 = FromHex(b);
        RSAKeyFromPrimes(bits, k);
        return ToHex(k.Modulus) + " " + ToHex(k.Exponent) + " " + ToHex(k.PublicExponent) + " " + ToHex(k.Phi) +
               " " + ToHex(k.Exponent1) + " " + ToHex(k.Exponent2);
    }
    if (op == "sign") {
        int bits = 0;
        std::string n, d, p, q, msg;
        in >> bits >> n >> d >> p >> q >> msg;
        TRSAPrivateKey k;
        k.KeySize = bits;
        k.Modulus = FromHex(n);
        k.Exponent = FromHex(d);
        HugeWordAssignWord32(k.PublicExponent, 3);
        k.Prime1 = FromHex(p);
        k.Prime2 = FromHex(q);
        return BytesToHex(RSAPrivateEncrypt(k, BytesFromHex(msg == "-" ? "" : msg)));
    }
    if (op == "check") {
        int bits = 0;
        std::string n, sig;
        in >> bits >> n >> sig;
        TRSAPublicKey k;
        k.KeySize = bits;
        k.Modulus = FromHex(n);
        HugeWordAssignWord32(k.Exponent, 3);
        return BytesToHex(RSAPublicDecrypt(k, BytesFromHex(sig)));
    }
    return "error: unknown operation";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        try {
            std::cout << Run(in) << '\n';
        } catch (const std::exception& e) {
            std::cout << "error: " << e.what() << '\n';
        }
    }
    return 0;
}
