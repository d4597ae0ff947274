/*
 * Turns a packet type byte into text for log lines. The table is indexed by the type itself, so
 * its blank entries must stay: they keep type 19 at index 19.
 */
#include "AppCore/PacketCodes.h"

#include <array>

namespace {

// Names of the types 0 to 37 that have one in log lines; empty: the number.
constexpr std::array<const char*, 38> kNames = {
    "CMD_REQUEST_AUTH",
    "CMD_RESPONSE_AUTH_OK",
    "CMD_RESPONSE_AUTH_BAD",
    "CMD_REQUEST_VERSION",
    "CMD_RESPONSE_VERSION",
    "CMD_REQUEST_COUNT_BLOCK",
    "CMD_RESPONSE_COUNT_BLOCK",
    "CMD_REQUEST_GET_BLOCK_FROM",
    "CMD_RESPONSE_GET_BLOCK_FROM",
    "CMD_REQUEST_NEW_CC",
    "CMD_RESPONSE_NEW_CC",
    "CMD_REQUEST_NEW_TOKEN",
    "CMD_RESPONSE_NEW_TOKEN",
    "CMD_REQUEST_NEW_TRANSFER",
    "CMD_RESPONSE_NEW_TRANSFER",
    "CMD_REQUEST_NEW_OWNER_MINING",
    "",  // 16
    "",  // 17
    "",  // 18
    "CMD_RESPONSE_GET_NEW_BLOCKS",
    "CMD_REQUEST_GET_VALIDATORS",
    "CMD_RESPONSE_GET_VALIDATORS",
    "CMD_REQUEST_YOU_SPEAKER",
    "CMD_RESPONSE_YOU_SPEAKER",
    "CMD_REQUEST_GET_CACHE",
    "CMD_RESPONSE_GET_CACHE",
    "CMD_REQUEST_ID_IN_SYSTEM",
    "CMD_RESPONSE_ID_IN_SYSTEM",
    "CMD_REQUEST_ID_IN_SYSTEM_NO_ANSWER",
    "CMD_REQUEST_CREATE_TOKEN_WITH_COMMISSION",
    "CMD_RESPONSE_CREATE_TOKEN_WITH_COMMISSION",
    "CMD_REQUEST_NEW_SERVICE",
    "CMD_RESPONSE_NEW_SERVICE",
    "CMD_REQUEST_SERVICE_DATA",
    "CMD_RESPONSE_SERVICE_DATA",
    "CMD_REQUEST_GET_BLOCK_V2",
    "CMD_REQUEST_HEART_BEAT",
    "CMD_RESPONSE_HEART_BEAT",
};

}  // namespace

std::string CmdTypeName(uint8_t APacketType) {
    // The size test comes first because it guards the index. Type 16 is inside the table but blank
    // and ends up as "16"; 38 is past its end and ends up as "38"; 43 falls in the validator
    // range.
    if (APacketType < kNames.size() && kNames[APacketType][0] != '\0') return kNames[APacketType];
    if (APacketType >= TP_VALIDATOR && APacketType <= TP_VALIDATOR_LAST) return "TP_VALIDATOR";
    if (APacketType == CMD_ERROR) return "CMD_ERROR";
    // The byte is promoted to int, so this yields digits and not a character.
    return std::to_string(APacketType);
}
