// The help text of the console, and how a console line is printed when no
// printer is set (as when the program only shows its help).
#pragma once

#include <string>
#include <string_view>

#include "AppCore/Types.h"
#include "platform/Clock.h"

// The help lines in order, without the "->  " prefix they are shown with.
const TStrings& ConsoleHelpLines();

// A line as printed directly, without its line end: a text that begins with
// "=", or with "->" (two characters or more), has no time stamp, and every "->"
// of the latter becomes two blanks; any other text is "**", the time as
// "[hh:nn:ss.zzz]" and the text.
std::string DirectConsoleLine(std::string_view AMsg, const platform::DateTime& now);
// Prints DirectConsoleLine at the local time now, its control characters
// escaped, and a line end on standard output, in one write.
void PrintDirect(std::string_view AMsg);
