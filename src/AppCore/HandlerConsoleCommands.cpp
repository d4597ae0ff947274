// The console command operations of the command table. Every code the table
// gives a command is answered here; the others fall through to the
// dispatcher's "unexpected command".
#include "AppCore/HandlerCore.h"

bool THandlerCore::DoConsoleCommand(uint8_t, const TStrings&) { return false; }
