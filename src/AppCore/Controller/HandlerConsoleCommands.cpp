// The console command operations of the command table. Every code the table
// gives a command is answered by the command operations; the others fall
// through to the dispatcher's "unexpected command".
#include "AppCore/Controller/HandlerCommands.h"
#include "AppCore/Controller/HandlerCore.h"

bool THandlerCore::DoConsoleCommand(uint8_t Command, const TStrings& Args) { return FCommands->Console(Command, Args); }
