// Base58 text with the Bitcoin alphabet: the text form of every hash, address,
// signature and key the node shows.
#pragma once

#include <string>
#include <string_view>

#include "AppCore/ByteIO.h"

// Leading zero bytes become leading "1" characters; the rest is the big-endian
// number in base 58.
std::string BytesEncodeBase58(TByteView Bytes);

// The inverse of BytesEncodeBase58. A character outside the alphabet logs one
// line to the crypto log and gives an empty array.
TBytes BytesDecodeBase58(std::string_view Text);
