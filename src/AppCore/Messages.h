// The numbered user texts in the two languages of the program.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/Types.h"

// The text of message Id in the table of Lang, exactly as stored; the empty
// text for an Id outside 1 to 151, for 59 (which has none) and for an unknown
// language.
std::string TranslateText(int32_t Id, TLanguages Lang);
