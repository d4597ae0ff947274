// The key-size rule shared by the RSA units.
#pragma once

#include <cstdint>

// Raises ERSA "Invalid RSA key size" unless KeySize is a positive multiple of 32.
void RSACheckKeySize(int32_t KeySize);
