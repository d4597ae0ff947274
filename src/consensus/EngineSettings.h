// Build-time settings of the consensus engine, empty unless a build defines
// them (for example through CMAKE_CXX_FLAGS).
#pragma once

#include <string_view>

// Validator account addresses (Base58, separated by ",") whose accounts are
// never black-listed.
#ifndef TEVRO_VALIDATOR_WHITE_LIST
#define TEVRO_VALIDATOR_WHITE_LIST ""
#endif
// The IPv4 address whose connections skip the handshake's address check.
#ifndef TEVRO_EXEMPT_IPV4
#define TEVRO_EXEMPT_IPV4 ""
#endif

inline constexpr std::string_view BuiltInWhiteList = TEVRO_VALIDATOR_WHITE_LIST;
inline constexpr std::string_view ExemptIPv4 = TEVRO_EXEMPT_IPV4;
