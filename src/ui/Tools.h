// Process tools of the node: starting a new copy of the program, and asking a
// public service for this host's public IPv4 address.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct TTools {
    // Starts the program: (path, words with argv[0] first, error) -> process id or -1.
    using Spawner = std::function<pid_t(const std::string&, const std::vector<std::string>&, std::string&)>;

    // Asks for a new copy of the program. Nothing starts now: the copy would
    // find the instance lock and the ports still held and end at once.
    // StartRequestedCopy starts it as the program's last act.
    static void Restart();
    static bool RestartRequested();
    // The program entry's last act, once the lock and the ports are released:
    // when Restart was called, starts /proc/self/exe with this process's own
    // command-line words. False when nothing was asked for or the start
    // failed (written to AppCoreLog under "TTools.Restart").
    static bool StartRequestedCopy();

    // Replaces the way the copy is started (tests); an empty one restores the
    // real start. Also forgets an earlier Restart.
    static void SetSpawner(Spawner spawner);
};

// This host's public IPv4 address as dotted text, from the IP echo service
// (the build setting TEVRO_IP_ECHO_URL, or the address SetIPEchoURL gave): a
// plain HTTP GET whose answer is a JSON object with the string member "ip".
// "" on any failure, written to AppCoreLog under "GetMyIP"; with no service set
// nothing is sent. All of it takes at most `bound`, reading at most 64 KiB.
std::string GetMyIP(std::chrono::milliseconds bound = std::chrono::seconds(5));
void SetIPEchoURL(std::string url);
std::string IPEchoURL();

// True for "a.b.c.d" with four decimal numbers 0..255 without leading zeros.
bool IsDottedIPv4(const std::string& text);
