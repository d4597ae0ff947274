/*
 * Holds the console's fixed help text and formats lines printed without a printer. PrintDirect
 * takes the local time, lets DirectConsoleLine pick the plain, indented or time-stamped form, then
 * escapes the result and writes it. DirectConsoleLine reads no clock itself, so its result depends
 * only on its two arguments.
 */
#include "ui/HelpLines.h"

#include "platform/Console.h"
#include "ui/ConsoleText.h"

const TStrings& ConsoleHelpLines() {
    // Built once, on the first call; callers share this one object by reference.
    static const TStrings lines = {
        "----------- info parameters -----------",
        "Version",
        "FullVersion",
        "----------- run parameters -----------",
        "-p \"WORK_PATH\"" + std::string(23, ' ') + "Set root dir for running app",
        "----------- until execute console application -----------",
        "  --- INFO: Node - command for work with node app. ---  ",
        "createwallet -p pswrd                Create wallet, pswrd - password",
        "help                                 Help",
        "quit                                 Quit",
        "node                                 Node",
        "check                                ECHO: check",
        "getwalletlist                        Getwalletlist",
        "openwallet -wa wlt -p pswrd          Open wallet: wlt-wallet, pswrd - password",
        "getbalance -t all                    Get balance all tokens, need open wallet",
        "getbalance -t NameToken              Get balance token, need open wallet: NameToken - name token",
        "createtransfer -t NameToken -to wlt -v Value        Create transfer: NameToken - name token, wlt-wallet, "
        "Value - value",
        "createtoken -n Name -sn NameToken -d 8 -v Value      Create token: Name, NameToken - 4 symbol in [A-Z], "
        "Value",
    };
    return lines;
}

std::string DirectConsoleLine(std::string_view AMsg, const platform::DateTime& now) {
    if (AMsg.starts_with("=")) return std::string(AMsg);
    if (AMsg.starts_with("->")) {
        std::string out;
        out.reserve(AMsg.size());
        // Both forms of an arrow are two characters, so the length stays the same: "->a->b" gives
        // "  a  b". A lone "-" is copied as it is, also at the very end.
        for (size_t i = 0; i < AMsg.size();) {
            if (AMsg.compare(i, 2, "->") == 0) {
                out += "  ";
                i += 2;
            } else {
                out.push_back(AMsg[i++]);
            }
        }
        return out;
    }
    return "**[" + platform::FormatDateTime(now, "hh:nn:ss.zzz") + "]" + std::string(AMsg);
}

void PrintDirect(std::string_view AMsg) {
    // The line end is added after escaping, so it stays a real line end.
    platform::WriteOut(EscapeConsoleText(DirectConsoleLine(AMsg, platform::NowLocal())) + "\n");
}
