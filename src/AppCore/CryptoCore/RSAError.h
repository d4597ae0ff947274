// The error of the RSA code: key generation, the signing encoding, the private-
// and public-key operations and the random source beneath them.
#pragma once

#include <stdexcept>
#include <string>

class ERSA : public std::runtime_error {
public:
    explicit ERSA(const std::string& what) : std::runtime_error(what) {}
};
