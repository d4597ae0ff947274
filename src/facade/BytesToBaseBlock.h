// Block bytes to a block object of the class their header names.
#pragma once

#include <memory>

#include "AppCore/ByteIO.h"
#include "chain/BaseBlock.h"

// A new block of the class that the header in the first 122 bytes names
// (kind and version), loaded with all of AData; null for a kind or version
// without a class here and for bytes that are not that class's exact image.
// Every kind with a chain has its version-0 class (commissions included);
// main and transfer blocks also version 1.
std::unique_ptr<TBaseBlock> BytesToBaseBlock(TByteView AData);
