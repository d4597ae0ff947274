// The process-wide random source of key generation and of the signing
// encoding. Every draw comes from the operating system's generator (OpenSSL
// RAND_bytes) through a per-thread buffer; a failure of the generator raises
// ERSA and there is no fallback. Test builds can replace the source of one
// thread for a while (TestRandom.h).
#pragma once

#include <cstdint>

// The next 32 random bits.
uint32_t RandomWord32();
// RandomWord32 mod n when n > 1, else 0 without a draw.
uint32_t RandomBelow(int32_t N);
// The four bytes of one RandomWord32 folded together by xor.
uint8_t RandomByte();
// RandomByte repeated until it is not zero.
uint8_t RandomNonZeroByte();
