// A fixed key computed by an independent implementation: 64 bytes of two
// 256-bit numbers (not primes), their 47 words, the 424-byte private key that
// completing them with exponent 3 gives, and SHA-256 of its public key.
#pragma once

namespace seedvector {

inline constexpr const char* kPrimesHex =
    "0714212e3b4855626f7c8996a3b0bdcad7e4f1fe0b1825323f4c596673808d9a"
    "a7b4c1cedbe8f5020f1c293643505d6a7784919eabb8c5d2dfecf90613202d3a";

inline constexpr const char* kWords =
    "alpha patient entire isolate luxury raise sadness muffin note budget control noble layer jump wealth glide "
    "cement music spread ready grunt scare cushion female regular attack report spin expand always idle chat drive "
    "load fold upper empower soon puzzle board spot youth dinner around craft bird tunnel";

inline constexpr const char* kPrivateKeyHex =
    "0002000048000000100000001000000091fcef14159a4dd9df04f250cb0ab97f08fd06d0019fea8e358830d821b2314ac3cd1a01d7f2"
    "aa55f037822578d084eb5a2aaf3f322432b2fa613ee6564d1f23480000001000000010000000f7bb595dff2256d175796a81a158df18"
    "9386d6106eefff2db26ff478de057d7ceb99b355f2508e1c50bd800c28f0d6a373633a156661bb9053cb14a2c719b50b0c0000000100"
    "0000010000000300000028000000080000000800000007142"
    "12e3b4855626f7c8996a3b0bdcad7e4f1fe0b1825323f4c596673808d9a280000000800000008000000a7b4c1cedbe8f5020f1c2936"
    "43505d6a7784919eabb8c5d2dfecf90613202d3a480000001000000010000000e4330d18fe680274616c3f84e4099e4ab99383324ace"
    "ff89164fdd6a9b117775c2cd1a01d7f2aa55f037822578d084eb5a2aaf3f322432b2fa613ee6564d1f23280000000800000008000000"
    "ad060bba1318c72025d42d32e13a3fee474cfb54595d0c666a197377268084332800000008000000080000006f78d68992f0a3acb412"
    "c6ce2ce0e846fa0261141d7b2e37954851af0cc0c826";

// SHA-256 of the 96 public-key bytes: the wallet's address.
inline constexpr const char* kAddressHex = "0x027cba147f8ef249e27952b2525bfda4b97c223e5ba0ef3f42ccbef71045aa13";

}  // namespace seedvector
