// Texts of block fields for logs and chain dumps.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"

// Unix seconds as UTC "dd.mm.yyyy hh:nn:ss" (the platform's default short date
// and long time form); empty when the value has no calendar date.
std::string UtcDateTimeText(int64_t seconds);

// Bytes from a block (a raw header, a symbol) as log text: every
// non-printable byte as \xHH.
std::string BytesLogText(TByteView bytes);
