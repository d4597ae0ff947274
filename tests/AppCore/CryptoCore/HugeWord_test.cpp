/*
 * Tests the multi-limb integers from basic arithmetic up to modular powers, inverses and
 * primality. Values are written as hex text, turned into limbs by Hex, worked on, and turned back
 * by ToHex for comparison. Because ToHex drops leading zeros, it cannot show a surplus zero limb,
 * so the limb count Used is checked separately. Subtraction reports the sign as its return value
 * and leaves the magnitude in the number; the signed type stores the two together.
 */
#include <gtest/gtest.h>

#include "AppCore/CryptoCore/HugeWord.h"
#include "HexNumber.h"

namespace {

// One row holds two operands and the results expected from them. The sign is that of a - b and the
// difference is its magnitude, since a HugeWord itself has no sign.
struct TArithmeticCase {
    const char *a, *b, *sum;
    int sign;
    const char *difference, *product, *quotient, *remainder;
};

// Carries and borrows across limbs, a divisor longer than the dividend, equal
// operands, zero, a division that needs the add-back correction, and
// 512-by-256-bit sizes.
const TArithmeticCase kArithmetic[] = {
    {"ffffffff", "1", "100000000", 1, "fffffffe", "ffffffff", "ffffffff", "0"},
    {"ffffffffffffffff", "ffffffff", "100000000fffffffe", 1, "ffffffff00000000", "fffffffeffffffff00000001",
     "100000001", "0"},
    {"5", "100000000", "100000005", -1, "fffffffb", "500000000", "0", "5"},
    {"123456789abcdef0123", "123456789abcdef0123", "2468acf13579bde0246", 0, "0",
     "14b66dc33f6acdca878385a55a1b72d5b4ac9", "1", "0"},
    {"0", "7", "7", -1, "7", "0", "0", "0"},
    {"ffffffffffffffffffffffff", "1", "1000000000000000000000000", 1, "fffffffffffffffffffffffe",
     "ffffffffffffffffffffffff", "ffffffffffffffffffffffff", "0"},
    {"100000000000000000000000000000000000000000000003039", "10000000000000000000000001",
     "10000000000000000000000001000000000000000000000303a", 1, "fffffffffffffffffffffffff0000000000000000000003038",
     "1000000000000000000000000100000000000000000000030390000000000000000000003039", "fffffffffffffffffffffffff",
     "303a"},
    {"7fffffff800000000000000000000000", "800000000000000000000001", "80000000000000000000000000000001", 1,
     "7ffffffeffffffffffffffffffffffff", "3fffffffc0000000000000007fffffff800000000000000000000000", "fffffffe",
     "7fffffffffffffff00000002"},
    {"fffffffffffffffe0000000000000000", "ffffffffffffffff", "fffffffffffffffeffffffffffffffff", 1,
     "fffffffffffffffd0000000000000001", "fffffffffffffffd00000000000000020000000000000000", "fffffffffffffffe",
     "fffffffffffffffe"},
    {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffff",
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff43",
     "10000000000000000000000000000000000000000000000000000000000000000fffffffffffffffffffffffffffffffffff"
     "fffffffffffffffffffffffffff42",
     1,
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff000000000000000000000000000000000000"
     "00000000000000000000000000bc",
     "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff42ffffffffffffffffffffffffffffffffffff"
     "ffffffffffffffffffffffffffff00000000000000000000000000000000000000000000000000000000000000bd",
     "100000000000000000000000000000000000000000000000000000000000000bd", "8b88"},
};

TEST(HugeWord, ArithmeticTable) {
    for (const auto& c : kArithmetic) {
        SCOPED_TRACE(std::string(c.a) + " , " + c.b);
        const HugeWord a = Hex(c.a), b = Hex(c.b);
        // Addition and subtraction work in place, so sum and diff start as copies and a and b stay
        // intact for the later steps.
        HugeWord sum(a), diff(a), product, q, r;
        HugeWordAdd(sum, b);
        EXPECT_EQ(ToHex(sum), c.sum);
        // For 5 - 100000000 the call returns -1 and leaves fffffffb, the distance between the two.
        EXPECT_EQ(HugeWordSubtract(diff, b), c.sign);
        EXPECT_EQ(ToHex(diff), c.difference);
        EXPECT_EQ(HugeWordCompare(a, b), c.sign);
        HugeWordMultiply(product, a, b);
        EXPECT_EQ(ToHex(product), c.product);
        HugeWordDivide(a, b, q, r);
        EXPECT_EQ(ToHex(q), c.quotient);
        EXPECT_EQ(ToHex(r), c.remainder);
        // Results are normalised.
        for (const HugeWord* v : {&sum, &diff, &product, &q, &r})
            if (v->Used > 0) {
                // The highest limb in use must not be zero. Zero itself has Used == 0 and is
                // passed over here.
                EXPECT_NE(v->Data[v->Used - 1], 0u);
            }
        // The destination may be an operand.
        HugeWord x(a), y(b);
        // The destination is also a factor, so the product must not overwrite limbs that are still
        // to be read.
        HugeWordMultiply(x, x, b);
        EXPECT_EQ(ToHex(x), c.product);
        // The quotient replaces the divisor, so the remainder has to be right even though y no
        // longer holds the divisor afterwards.
        HugeWordDivide(a, y, y, x);
        EXPECT_EQ(ToHex(y), c.quotient);
        EXPECT_EQ(ToHex(x), c.remainder);
    }
}

TEST(HugeWord, CarryGrowsAndBorrowShrinksTheLimbs) {
    HugeWord a = Hex("ffffffff"), one = Hex("1");
    // ffffffff + 1 carries out of the only limb, so a second one is added; taking 1 away again
    // must drop it.
    HugeWordAdd(a, one);
    EXPECT_EQ(a.Used, 2);
    EXPECT_EQ(HugeWordSubtractWord32(a, 1), 1);
    EXPECT_EQ(a.Used, 1);
    EXPECT_EQ(ToHex(a), "ffffffff");
    EXPECT_EQ(HugeWordSubtractWord32(a, 0xffffffff), 0);
    EXPECT_TRUE(HugeWordIsZero(a));
    HugeWordAssignWord32(a, 5);
    // 5 - 7 goes below zero: the result is the sign -1 with the magnitude 2, not a wrapped limb.
    EXPECT_EQ(HugeWordSubtractWord32(a, 7), -1);
    EXPECT_EQ(ToHex(a), "2");
}

TEST(HugeWord, DivisionByZeroRaises) {
    HugeWord a = Hex("1234"), zero, q, r;
    // Caught by hand because the message is compared as well as the type.
    try {
        HugeWordDivide(a, zero, q, r);
        FAIL() << "no error";
    } catch (const EDivByZero& e) {
        EXPECT_STREQ(e.what(), "Division by zero");
    }
    EXPECT_THROW(HugeWordMod(a, zero, r), EDivByZero);
    // The exponent is not zero here. With exponent zero, PowerMod gives one even for modulus zero,
    // as the table further down shows.
    EXPECT_THROW(HugeWordPowerMod(a, a, zero, r), EDivByZero);
}

TEST(HugeWord, AssignmentAndGrowth) {
    HugeWord a;
    // The limb count follows the value and not the argument type: ffffffff fits in one limb,
    // 100000000 needs two.
    HugeWordAssignWord64(a, 0xffffffffull);
    EXPECT_EQ(a.Used, 1);
    HugeWordAssignWord64(a, 0x100000000ull);
    EXPECT_EQ(a.Used, 2);
    HugeWordAssignWord32(a, 0);
    EXPECT_EQ(a.Used, 0);

    // An empty value gets exactly the limbs it needs, a full one at least twice
    // its capacity; a copy into an empty value is exact.
    HugeWord g;
    HugeWordResize(g, 3);
    EXPECT_EQ(g.Alloc, 3);
    // Four limbs exceed the capacity of 3, so it doubles to 6. The next step to 20 is more than
    // twice 6, so exactly 20 are taken.
    HugeWordResize(g, 4);
    EXPECT_EQ(g.Alloc, 6);
    HugeWordResize(g, 20);
    EXPECT_EQ(g.Alloc, 20);
    // Shrinking changes the size in use and keeps the capacity.
    HugeWordResize(g, 2);
    EXPECT_EQ(g.Alloc, 20);
    HugeWord c(Hex("1_00000000_00000000"));
    // The copy takes the three limbs in use, whatever capacity the source reached while Hex built
    // it.
    HugeWord copy(c);
    EXPECT_EQ(copy.Used, 3);
    EXPECT_EQ(copy.Alloc, 3);

    // Growing with zero fill clears the limbs between the old and new size.
    HugeWord z = Hex("ffffffff_ffffffff");
    HugeWordResize(z, 1);
    // Without the clearing, the old upper limb would come back and the value would read
    // ffffffffffffffff.
    HugeWordResize(z, 2);
    EXPECT_EQ(ToHex(z), "ffffffff");
}

TEST(HugeWord, SizeAndIndexErrorsRaise) {
    HugeWord a = Hex("12345678");
    EXPECT_THROW(HugeWordResize(a, -1), EAssertionFailed);
    // A valid index is below Used. This value has one limb, so 1 is already out of range.
    EXPECT_THROW(HugeWordGetLimb(a, 1), EAssertionFailed);
    EXPECT_THROW(HugeWordGetLimb(a, -1), EAssertionFailed);
    EXPECT_EQ(HugeWordGetLimb(a, 0), 0x12345678u);
}

TEST(HugeWord, TestsAndBits) {
    const HugeWord zero, one = Hex("1"), v = Hex("80000000_00000001");
    EXPECT_TRUE(HugeWordIsEven(zero));
    EXPECT_FALSE(HugeWordIsOdd(zero));
    EXPECT_TRUE(HugeWordIsOne(one));
    // Zero has no set bit, hence -1. Bits count from 0, so the top bit of v is 63 while its size
    // is 64 bits.
    EXPECT_EQ(HugeWordSetBitScanReverse(zero), -1);
    EXPECT_EQ(HugeWordSetBitScanReverse(v), 63);
    EXPECT_EQ(HugeWordSizeInBits(v), 64);
    EXPECT_TRUE(HugeWordIsBitSet(v, 63));
    // Bit positions outside the number read as clear and raise nothing, unlike limb indexes.
    EXPECT_FALSE(HugeWordIsBitSet(v, 64));
    EXPECT_FALSE(HugeWordIsBitSet(v, -1));
    EXPECT_EQ(HugeWordCompareWord32(zero, 0), 0);
    EXPECT_EQ(HugeWordCompareWord32(v, 5), 1);
    EXPECT_EQ(HugeWordCompareWord32(one, 5), -1);

    HugeWord s;
    // Setting a bit past the end grows the number: bit 70 is bit 6 of the third limb, since 70 = 2
    // * 32 + 6.
    HugeWordSetBit(s, 70);
    EXPECT_EQ(ToHex(s), "400000000000000000");
    HugeWordSetBit0(s);
    EXPECT_EQ(ToHex(s), "400000000000000001");

    // A negative count shifts the other way, so -4 swaps the roles of left and right. 36 combines
    // a whole limb with 4 bits, and 64 moves the value out entirely to the right.
    struct {
        const char* value;
        int shift;
        const char *left, *right;
    } shifts[] = {
        {"80000000", 1, "100000000", "40000000"},
        {"1", 0, "1", "1"},
        {"123456789abcdef", 32, "123456789abcdef00000000", "1234567"},
        {"123456789abcdef", 36, "123456789abcdef000000000", "123456"},
        {"123456789abcdef", 64, "123456789abcdef0000000000000000", "0"},
        {"ffffffff", -4, "fffffff", "ffffffff0"},
        {"0", 5, "0", "0"},
    };
    for (const auto& c : shifts) {
        SCOPED_TRACE(c.value);
        HugeWord l = Hex(c.value), r = Hex(c.value);
        HugeWordShl(l, c.shift);
        HugeWordShr(r, c.shift);
        EXPECT_EQ(ToHex(l), c.left);
        EXPECT_EQ(ToHex(r), c.right);
    }
    HugeWord top = Hex("80000000");
    // The top bit leaves the limb and needs a new one; shifting back must bring the same value
    // again.
    HugeWordShl1(top);
    EXPECT_EQ(top.Used, 2);
    HugeWordShr1(top);
    EXPECT_EQ(ToHex(top), "80000000");
}

TEST(HugeWord, PowerModTable) {
    // With exponent zero the result is 1 and is not reduced, even for modulus 1, whereas exponent
    // 5 modulo 1 gives 0. The small rows use even and odd moduli; the last one has operands of
    // several limbs.
    struct {
        const char *a, *e, *m, *r;
    } cases[] = {
        {"1234", "0", "0", "1"},                    // E = 0 gives one, even modulo zero
        {"1234", "0", "1", "1"},
        {"1234", "5", "1", "0"},
        {"2", "a", "3e8", "18"},                    // 1024 mod 1000, even modulus
        {"2", "a", "3e9", "17"},                    // odd modulus
        {"2", "a", "401", "400"},                   // odd modulus above the result
        {"3e9", "3", "3e9", "0"},                   // base equal to the modulus
        {"ffffffffffffffffffff", "10001", "fffffffb", "a51bbb49"},
        {"ffffffffffffffffffffffffffffffff", "ffffffffffffffffffffffffffffffff",
         "fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff1",
         "19e6451193b521741ae08928d3b90050288ec7200d693ae749807e93e8c4f8f3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + "^" + c.e + " mod " + c.m);
        HugeWord r;
        HugeWordPowerMod(Hex(c.a), Hex(c.e), Hex(c.m), r);
        EXPECT_EQ(ToHex(r), c.r);
    }
}

TEST(HugeWord, GcdAndInverse) {
    HugeWord g, r;
    HugeWordGcd(Hex("c"), Hex("12"), g);
    EXPECT_EQ(ToHex(g), "6");
    // A zero operand is allowed, and the result is then the other operand.
    HugeWordGcd(Hex("0"), Hex("7"), g);
    EXPECT_EQ(ToHex(g), "7");
    // 3 * 7 = 21, which is 1 modulo 10. An inverse exists only where the two numbers share no
    // factor, so the call returns false for 3 and 12.
    EXPECT_TRUE(HugeWordInverseMod(Hex("3"), Hex("a"), r));
    EXPECT_EQ(ToHex(r), "7");
    EXPECT_FALSE(HugeWordInverseMod(Hex("3"), Hex("c"), r));  // even and divisible by 3
    EXPECT_TRUE(HugeWordInverseMod(Hex("3"), Hex("fffffffffffffffffffffffffffffffe"), r));
    HugeWord check;
    // Checked by its defining property: the inverse times 3 must leave 1. The Mod call below also
    // writes its remainder over its own input.
    HugeWordMultiply(check, r, Hex("3"));
    HugeWordMod(check, Hex("fffffffffffffffffffffffffffffffe"), check);
    EXPECT_TRUE(HugeWordIsOne(check));

    // G = A*X + B*Y with signed X and Y.
    SignedHugeWord x, y;
    // With 240 and 46: 240 * -9 + 46 * 47 = -2160 + 2162 = 2.
    HugeWordExtendedGcd(Hex("f0"), Hex("2e"), g, x, y);
    EXPECT_EQ(ToHex(g), "2");
    EXPECT_EQ(x.Sign, -1);
    EXPECT_EQ(ToHex(x.Value), "9");
    EXPECT_EQ(y.Sign, 1);
    EXPECT_EQ(ToHex(y.Value), "2f");
}

TEST(HugeWord, SignedValues) {
    SignedHugeWord a, b, r;
    SignedHugeWordAssignHugeWord(a, Hex("5"));
    SignedHugeWordAssignHugeWord(b, Hex("8"));
    // 5 - 8 is kept as sign -1 and magnitude 3.
    SignedHugeWordSubtract(r, a, b);
    EXPECT_EQ(r.Sign, -1);
    EXPECT_EQ(ToHex(r.Value), "3");
    SignedHugeWordAdd(r, r, a);  // -3 + 5: the larger magnitude's sign
    EXPECT_EQ(r.Sign, 1);
    EXPECT_EQ(ToHex(r.Value), "2");
    // The destination is both operands at once. A zero result must have sign 0, neither plus nor
    // minus.
    SignedHugeWordSubtract(r, r, r);
    EXPECT_EQ(r.Sign, 0);
    SignedHugeWordAssignHugeWord(a, HugeWord{});
    EXPECT_EQ(a.Sign, 0);
    // 0 - 8 gives -8, and multiplying by 3 gives -24, which is 18 in hex; the unsigned factor
    // leaves the sign as it was.
    SignedHugeWordSubtract(r, a, b);
    SignedHugeWordMultiplyHugeWord(r, r, Hex("3"));
    EXPECT_EQ(r.Sign, -1);
    EXPECT_EQ(ToHex(r.Value), "18");
    EXPECT_TRUE(SignedHugeWordIsNegative(r));
}

TEST(HugeWord, PrimalityTable) {
    using P = TPrimality;
    // Prime marks the small values whose answer is certain, ProbablePrime those that passed
    // Miller-Rabin. Carmichael numbers pass the plain Fermat test for bases that share no factor
    // with them. The large one has no small factor, so trial division by small primes would not
    // expose it either.
    struct {
        const char* value;
        P result;
    } cases[] = {
        {"0", P::NotPrime},
        {"1", P::NotPrime},
        {"2", P::Prime},
        {"3", P::Prime},
        {"9", P::NotPrime},
        {"fb", P::Prime},                     // 251
        {"f619", P::NotPrime},                // 251^2
        {"ffff", P::NotPrime},                // 65535
        {"10001", P::ProbablePrime},          // 65537: past the table, Miller-Rabin
        {"231", P::NotPrime},                 // Carmichael 561
        {"19c9", P::NotPrime},                // Carmichael 6601
        {"a051", P::NotPrime},                // Carmichael 41041
        {"46445ed4c703fc1749", P::NotPrime},  // Carmichael 6000307 * 12000613 * 18000919
        {"7fffffffffffffffffffffffffffffff", P::ProbablePrime},  // 2^127 - 1
        {"7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed", P::ProbablePrime},  // 2^255 - 19
        {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff43", P::ProbablePrime},  // 2^256 - 189
        {"ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff45", P::NotPrime},
        // A product of two 128-bit primes.
        {"b199bbb5cbce1e24c96b589c963dcbc0bdf76e0ba29f54be649f1b8dc216f3b1", P::NotPrime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Compared exactly, so a small prime reported as ProbablePrime fails as well.
        EXPECT_EQ(HugeWordIsProbablePrime(Hex(c.value)), c.result);
    }
}

TEST(HugeWord, RandomLimbsAreNormalised) {
    HugeWord a;
    for (int i = 0; i < 50; ++i) {
        HugeWordRandomLimbs(a, 8);
        // At most eight, not exactly eight: a random top limb can be zero and is then trimmed. The
        // same number is filled again in each round, so old contents must not show through.
        EXPECT_LE(a.Used, 8);
        if (a.Used > 0) {
            EXPECT_NE(a.Data[a.Used - 1], 0u);
        }
    }
    // Asking for no limbs must give zero even though the number still holds the last random value.
    HugeWordRandomLimbs(a, 0);
    EXPECT_TRUE(HugeWordIsZero(a));
}

}  // namespace
