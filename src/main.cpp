// The program entry: answers the one-shot words of the command line (help,
// version, manifest, limit date) or runs the node.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "AppCore/Controller/AppCore.h"
#include "AppCore/AppInterfaces.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/Meta.h"
#include "AppCore/Paths.h"
#include "AppCore/Controller/StartOptions.h"
#include "AppCore/Types.h"
#include "consensus/LimitDate.h"
#include "consensus/NetAddr.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Pause.h"
#include "platform/Process.h"
#include "ui/HelpLines.h"
#include "ui/Tools.h"

// The divisor of the node's long pauses; a test build may shorten them.
#ifndef TEVRO_TIME_DIVISOR
#define TEVRO_TIME_DIVISOR 1
#endif

namespace {

int ShowHelp(const std::string& word) {
    platform::WriteOut(platform::ProgramFilePath() + " " + word + "\n");
    for (const auto& line : ConsoleHelpLines()) PrintDirect("->  " + line);
    return EXIT_SUCCESS;
}

int Run() {
    const std::string first = FirstProgramArg();
    if (first == "-h" || first == "--help" || first == "/?" || first == "help") return ShowHelp(first);

    if (first == "-p") {
        const std::string folder = ProgramArgs.size() > 1 ? ProgramArgs[1] : std::string();
        std::error_code ec;
        if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
            platform::WriteOut("Path not exists: \"" + folder + "\"\n");
            return EXIT_FAILURE;
        }
        WorkPath = folder;
        if (ProgramArgs.size() > 2 && ProgramArgs[2] == "false") RestartOnTimeout = false;
    } else if (first == "Version") {
        platform::WriteOut(GetVersion());
        return EXIT_SUCCESS;
    } else if (first == "FullVersion") {
        platform::WriteOut(GetFullVersion());
        return EXIT_SUCCESS;
    } else if (first == "GetManifest") {
        const std::string self = platform::ProgramFilePath();
        return !self.empty() && CreateManifest(self) ? EXIT_SUCCESS : EXIT_FAILURE;
    } else if (first == "GetLimitDate") {
        platform::WriteOut(platform::FormatDateTime(CalcLimitDate(VersionMajor, VersionMinor, VersionRelease),
                                                    "yyyy.mm.dd hh:nn:ss"));
        return EXIT_SUCCESS;
    }

    // The node: the application core runs until the console UI ends.
    AppCore = std::static_pointer_cast<IAppCore>(TAppCore::Create());
    AppCore.load()->DoRun();
    return GetExitStatus();
}

// Without command-line words the modules of the node report their end.
void ShowFinalization() {
    if (!ProgramArgs.empty()) return;
    platform::WriteOut("finalization App.Core\n");
    platform::WriteOut("finalization App.HandlerCore\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The self-test of the address records runs before anything else.
    try {
        CheckRecord();
    } catch (const std::exception& e) {
        platform::WriteOut(std::string(e.what()) + "\n");
        return EXIT_FAILURE;
    }
    ProgramArgs.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
    platform::SetTimeDivisor(TEVRO_TIME_DIVISOR);
    if (ProgramArgs.empty()) platform::WriteOut("initialization App.Core\n");
    int status = EXIT_FAILURE;
    try {
        status = Run();
    } catch (const std::exception& e) {
        platform::WriteOut("[" + platform::FormatDateTime(platform::NowLocal(), "yyyymmdd hh:nn:ss.zzz") +
                           "] [TEVROConsole] " + ExceptionClassName(e) + ": " + e.what() + "\n");
        status = EXIT_FAILURE;
    }
    // The application core goes first, then the handler, before main returns:
    // the core's destruction still reaches the handler.
    ReleaseAppInterfaces();
    ShowFinalization();
    // A restart's copy starts once this node's lock and ports are free.
    TTools::StartRequestedCopy();
    return status;
}
