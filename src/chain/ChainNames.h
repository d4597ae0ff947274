// The chains' names, which are also their data file names; the account,
// token, transfer and service chains name their fast-index files the same.
// The commission chain's name begins with the Cyrillic capital Es (U+0421),
// as stored folders hold it.
#pragma once

namespace ChainNames {
inline constexpr const char* Main = "MainChain";
inline constexpr const char* Accounts = "AccountChain";
inline constexpr const char* MultiSign = "MultiSignChain";
inline constexpr const char* VotingResult = "VotingResultChain";
inline constexpr const char* Commission = "\xD0\xA1ommissionChain";
inline constexpr const char* Tokens = "TokensChain";
inline constexpr const char* Transfers = "TransfersChain";
inline constexpr const char* Mining = "MiningChain";
inline constexpr const char* Service = "ServicesChain";
inline constexpr const char* ServiceResult = "ServicesResultChain";
inline constexpr const char* Mined = "MinedChain";
}  // namespace ChainNames
