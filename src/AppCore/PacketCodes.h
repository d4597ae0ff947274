// Type codes of the peer protocol: the first byte of every packet.
#pragma once

#include <cstdint>
#include <string>

constexpr uint8_t CMD_REQUEST_AUTH = 0;
constexpr uint8_t CMD_RESPONSE_AUTH_OK = 1;
constexpr uint8_t CMD_RESPONSE_AUTH_BAD = 2;
constexpr uint8_t CMD_REQUEST_VERSION = 3;
constexpr uint8_t CMD_RESPONSE_VERSION = 4;
constexpr uint8_t CMD_REQUEST_COUNT_BLOCK = 5;
constexpr uint8_t CMD_RESPONSE_COUNT_BLOCK = 6;
constexpr uint8_t CMD_REQUEST_GET_BLOCK_FROM = 7;
constexpr uint8_t CMD_RESPONSE_GET_BLOCK_FROM = 8;
constexpr uint8_t CMD_REQUEST_NEW_CC = 9;
constexpr uint8_t CMD_RESPONSE_NEW_CC = 10;
constexpr uint8_t CMD_REQUEST_NEW_TOKEN = 11;
constexpr uint8_t CMD_RESPONSE_NEW_TOKEN = 12;
constexpr uint8_t CMD_REQUEST_NEW_TRANSFER = 13;
constexpr uint8_t CMD_RESPONSE_NEW_TRANSFER = 14;
constexpr uint8_t CMD_REQUEST_NEW_OWNER_MINING = 15;
// Named in log texts; CmdTypeName gives "16".
constexpr uint8_t CMD_RESPONSE_NEW_OWNER_MINING = 16;
constexpr uint8_t CMD_RESPONSE_GET_NEW_BLOCKS = 19;
constexpr uint8_t CMD_REQUEST_GET_VALIDATORS = 20;
constexpr uint8_t CMD_RESPONSE_GET_VALIDATORS = 21;
constexpr uint8_t CMD_REQUEST_YOU_SPEAKER = 22;
constexpr uint8_t CMD_RESPONSE_YOU_SPEAKER = 23;
constexpr uint8_t CMD_REQUEST_GET_CACHE = 24;
constexpr uint8_t CMD_RESPONSE_GET_CACHE = 25;
constexpr uint8_t CMD_REQUEST_ID_IN_SYSTEM = 26;
constexpr uint8_t CMD_RESPONSE_ID_IN_SYSTEM = 27;
constexpr uint8_t CMD_REQUEST_ID_IN_SYSTEM_NO_ANSWER = 28;
constexpr uint8_t CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION = 29;
constexpr uint8_t CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION = 30;
constexpr uint8_t CMD_REQUEST_NEW_SERVICE = 31;
constexpr uint8_t CMD_RESPONSE_NEW_SERVICE = 32;
constexpr uint8_t CMD_REQUEST_SERVICE_DATA = 33;
constexpr uint8_t CMD_RESPONSE_SERVICE_DATA = 34;
constexpr uint8_t CMD_REQUEST_GET_BLOCK_V2 = 35;
constexpr uint8_t CMD_REQUEST_HEART_BEAT = 36;
constexpr uint8_t CMD_RESPONSE_HEART_BEAT = 37;
// Types 40 to 46 carry one consensus frame; the node itself sends type 40.
constexpr uint8_t TP_VALIDATOR = 40;
constexpr uint8_t TP_VALIDATOR_LAST = 46;
constexpr uint8_t CMD_ERROR = 255;

// The name of a packet type for log lines: its name above ("TP_VALIDATOR" for
// 40 to 46, "CMD_ERROR" for 255), else its decimal number (16 included).
std::string CmdTypeName(uint8_t APacketType);
