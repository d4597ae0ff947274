// The program entry: answers the one-shot words of the command line (help,
// version, manifest, limit date) or runs the node.
#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <typeinfo>

#include "AppCore/Meta.h"
#include "AppCore/Paths.h"
#include "AppCore/StartOptions.h"
#include "AppCore/Types.h"
#include "consensus/LimitDate.h"
#include "consensus/NetAddr.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Process.h"
#include "ui/HelpLines.h"

namespace {

std::string ClassName(const std::exception& e) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(e).name());
}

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

    platform::WriteOut("TEVROConsole: the node cannot run yet, its application core is not part of this build\n");
    return EXIT_FAILURE;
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
    try {
        return Run();
    } catch (const std::exception& e) {
        platform::WriteOut("[" + platform::FormatDateTime(platform::NowLocal(), "yyyymmdd hh:nn:ss.zzz") +
                           "] [TEVROConsole] " + ClassName(e) + ": " + e.what() + "\n");
        return EXIT_FAILURE;
    }
}
