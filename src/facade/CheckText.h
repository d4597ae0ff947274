// The texts of the chain verification: the console progress line and the
// log text of a main block with the block it records.
#pragma once

#include <cstdint>
#include <string>

#include "chain/BaseBlock.h"
#include "facade/LinkChain.h"

// The progress line at main block AIndex of AEnd: "CheckBlocks: 0001/0003
// 33.33%  " and a carriage return while AIndex < AEnd, "CheckBlocks:
// 0003/0003 100%  " and a line break from then on; empty when AEnd is 0.
std::string CheckProgressLine(uint64_t AIndex, uint64_t AEnd);

// A block's own text form (its kind's GetString) with the bytes of names and
// symbols made safe for a log line; "" for a kind without a text form.
std::string BlockLogString(const TBaseBlock& ABlock);

// The text of main block AMain (null: none) for the verification's failure
// lines: its header text and a line break, then for a record of version 0
// or 1 "Chain: <kind> idblock: <n> hash:<Base58>" and the text of the block
// it names ("VoteRequest" for kind 7, nothing for a kind without a chain).
std::string MainBlockCheckText(const TLinkChain& ALinkChain, const TBaseBlock* AMain);
