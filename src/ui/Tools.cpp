/*
 * Starts a requested second copy of the program and asks an echo service for the host's address. A
 * restart has two steps: Restart only sets a flag, and StartRequestedCopy later consumes it and
 * spawns the program. GetMyIP fetches the configured URL and accepts the answer only after status,
 * JSON shape and address format have each been checked. The flag, the spawner and the URL are
 * process-wide and share one mutex.
 */
#include "ui/Tools.h"

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>

#include "AppCore/Logs.h"
#include "AppCore/Types.h"
#include "platform/HttpGet.h"
#include "platform/Process.h"
#include "platform/Spawn.h"

#ifndef TEVRO_IP_ECHO_URL
#define TEVRO_IP_ECHO_URL ""
#endif

namespace {

constexpr size_t MaxAnswerBytes = 64 * 1024;

// Guards the three variables below; it is held only to read or set them, not during a spawn or an
// HTTP request.
std::mutex g_toolsMu;
bool g_restart = false;
TTools::Spawner g_spawner;
std::string g_echoUrl = TEVRO_IP_ECHO_URL;

}  // namespace

void TTools::Restart() {
    std::lock_guard lock(g_toolsMu);
    g_restart = true;
}

bool TTools::RestartRequested() {
    std::lock_guard lock(g_toolsMu);
    return g_restart;
}

bool TTools::StartRequestedCopy() {
    Spawner spawner;
    {
        std::lock_guard lock(g_toolsMu);
        if (!g_restart) return false;
        // Cleared before the start is tried, so one request gives one attempt: after a failure a
        // second call returns false without spawning.
        g_restart = false;
        spawner = g_spawner ? g_spawner : Spawner(platform::SpawnProgram);
    }
    std::vector<std::string> words;
    words.reserve(ProgramArgs.size() + 1);
    const std::string self = platform::ProgramFilePath();
    // The first word is only the name the copy sees as argv[0]; the program started is
    // /proc/self/exe, so the fallback name need not be a path.
    words.push_back(self.empty() ? std::string("TEVROConsole") : self);
    words.insert(words.end(), ProgramArgs.begin(), ProgramArgs.end());
    std::string error;
    if (spawner("/proc/self/exe", words, error) < 0) {
        AppCoreLog.DoError("TTools.Restart", " ERROR " + error);
        return false;
    }
    return true;
}

void TTools::SetSpawner(Spawner spawner) {
    std::lock_guard lock(g_toolsMu);
    g_spawner = std::move(spawner);
    g_restart = false;
}

void SetIPEchoURL(std::string url) {
    std::lock_guard lock(g_toolsMu);
    g_echoUrl = std::move(url);
}

std::string IPEchoURL() {
    std::lock_guard lock(g_toolsMu);
    return g_echoUrl;
}

bool IsDottedIPv4(const std::string& text) {
    size_t i = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != '.') return false;
            ++i;
        }
        const size_t start = i;
        unsigned value = 0;
        // Stopping after three digits keeps value at 999 or less. In "1234.1.1.1" the "4" is left
        // over and fails the next part's test for a dot.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 3)
            value = value * 10 + static_cast<unsigned>(text[i++] - '0');
        const size_t digits = i - start;
        // Rejects an empty part, 256 and above, and leading zeros: "0" passes, "01" does not.
        if (digits == 0 || value > 255 || (digits > 1 && text[start] == '0')) return false;
    }
    return i == text.size();
}

std::string GetMyIP(std::chrono::milliseconds bound) {
    const auto fail = [](const std::string& message) {
        AppCoreLog.DoError("GetMyIP", " ERROR " + EscapeForLog(message));
        return std::string();
    };
    const std::string url = IPEchoURL();
    if (url.empty()) return fail("no IP echo service is set");
    platform::HttpAnswer answer;
    std::string error;
    if (!platform::HttpGet(url, bound, MaxAnswerBytes, answer, error)) return fail(error);
    if (answer.status != 200) return fail("the service answered status " + std::to_string(answer.status));
    // With exceptions turned off, a malformed body gives a discarded value, which the next line
    // tests.
    const nlohmann::json doc = nlohmann::json::parse(answer.body, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail("the answer is not a JSON object");
    const auto ip = doc.find("ip");
    if (ip == doc.end() || !ip->is_string()) return fail("the answer has no string member \"ip\"");
    const std::string text = ip->get<std::string>();
    if (!IsDottedIPv4(text)) return fail("the answer's \"ip\" is not an IPv4 address: " + text);
    return text;
}
