// Appending one received block, already checked, to its chain.
#pragma once

#include <string>

#include "chain/BaseBlock.h"
#include "facade/LinkChain.h"

// Appends ABlock when it is the next block of its chain; the write reaches
// the disk with the chain's next Flush. A block whose number is already
// stored answers True and writes nothing ("Block exists. ..."); one past the
// next number answers False ("Previous Block NOT exists. ..."). False also
// for a null block, an incomplete link, a kind without a chain, an image that
// is not the stored size of its kind and version (empty reason) and a failed
// write (WriteApprovedBlock's answer; when its fast index failed the block
// is stored all the same).
bool WriteBlockToChain(const TLinkChain& ALinkChain, const TBaseBlock* ABlock, std::string& AReason);
