// The default key pair of the consensus engine, held until activation
// replaces it by the open wallet's key: the file "DefaultKeys" in the
// configuration folder, the private key's "0x..." text on its first line and
// the public key's on its second, readable by its owner alone (mode 0600).
// The node never writes it and never logs its content.
#pragma once

#include <string>

#include "consensus/Keys.h"

struct TKeyPair {
    TPrivKey PrK;
    TPubKey2 PbK;
};

inline constexpr const char* DefaultKeysFileName = "DefaultKeys";

// The pair in the file "DefaultKeys" of the folder. No file (or no folder)
// gives the empty pair silently; a file that is open to others, cannot be
// read or does not hold a private key with its own public key gives the
// empty pair and one line in the consensus log.
TKeyPair ReadDefaultKeys(const std::string& AFolder);
// The pair in a text of two lines; empty when they do not make a pair.
TKeyPair KeyPairFromText(const std::string& AText);
