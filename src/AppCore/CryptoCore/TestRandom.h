// For tests only: a deterministic replacement of the random source, so that
// a test can run the same work twice and get the same bytes (signatures carry
// random padding). It exists only in builds with TEVRO_TEST_HOOKS, which the
// build sets on test builds alone; elsewhere this header declares nothing and
// every draw comes from the operating system.
#pragma once

#ifdef TEVRO_TEST_HOOKS

#include <cstdint>

// While an object lives, every draw of the thread that made it (RandomWord32
// and all built on it, key generation included) comes from a splitmix64
// sequence of Seed instead of the operating system. Objects nest: the inner
// one rules until it ends, then the outer one again.
class TScopedTestRandom {
public:
    explicit TScopedTestRandom(uint64_t Seed);
    ~TScopedTestRandom();
    TScopedTestRandom(const TScopedTestRandom&) = delete;
    TScopedTestRandom& operator=(const TScopedTestRandom&) = delete;

    // The next 32 bits of the sequence.
    uint32_t Next();

private:
    uint64_t FState;
    TScopedTestRandom* FOuter;
};

#endif
