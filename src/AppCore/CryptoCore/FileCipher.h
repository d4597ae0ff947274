// The password cipher of wallet files and of the hidden wallet password in the
// configuration. Its bytes are those of every existing wallet file, so the
// transformation is fixed: a 32-byte key from SHA-256 and HMAC-SHA-256 of the
// password, a 32 x 32 table from the key, and four key-dependent passes of
// substitution and rotation over each 32-byte block.
//
// The output is exactly as long as the input: no header, no check value. A
// wrong password is not detected here; it yields other bytes of the same length.
#pragma once

#include <string_view>

#include "AppCore/ByteIO.h"

// Both log a failure to CryptoCoreLog and then give an empty result. Any
// password is allowed, the empty one included.
TBytes EncryptData(TByteView Data, std::string_view Password);
TBytes DecryptData(TByteView Data, std::string_view Password);
