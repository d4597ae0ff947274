// Runs the console UI on the main thread with the console line printer and a
// handler that shows every command it gets: "HandleCommand ", the code, then
// each argument after one blank. Black-box tests drive it through a pipe.
#include <cstdlib>
#include <memory>
#include <string>

#include "AppCore/Types.h"
#include "platform/Console.h"
#include "support/NullHandler.h"
#include "ui/ConsolePrinter.h"
#include "ui/ConsoleUI.h"

namespace {

class ShowingHandler : public TNullHandler {
public:
    void HandleCommand(uint8_t Command, const TStrings& Args) override {
        std::string line = "HandleCommand " + std::to_string(Command);
        for (const auto& a : Args) line += " " + a;
        print_(line, tcDefault);
    }

private:
    TConsolePrinter print_;
};

}  // namespace

int main(int argc, char** argv) {
    ProgramArgs.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    TConsoleUI ui;
    ui.SetShowMessage(TConsolePrinter());
    ui.SetHandler(std::make_shared<ShowingHandler>());
    ui.DoRun();
    return EXIT_SUCCESS;
}
