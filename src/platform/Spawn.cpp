/*
 * Starts a program through posix_spawn with the child's descriptors and signal state set
 * explicitly. Once both setup structures exist, each step runs only while rc is 0, so the first
 * failure skips the rest and is reported after both are destroyed.
 */
#include "platform/Spawn.h"

#include <signal.h>
#include <spawn.h>

#include <cstring>

extern char** environ;

namespace platform {

pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& argv, std::string& error) {
    std::vector<char*> words;
    words.reserve(argv.size() + 1);
    // The pointers borrow from argv, which outlives the call; the cast only meets the C signature.
    for (const auto& w : argv) words.push_back(const_cast<char*>(w.c_str()));
    words.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    int rc = posix_spawn_file_actions_init(&actions);
    // These functions return the error number itself, so rc is read and not errno.
    if (rc != 0) {
        error = std::strerror(rc);
        return -1;
    }
    rc = posix_spawnattr_init(&attr);
    if (rc != 0) {
        posix_spawn_file_actions_destroy(&actions);
        error = std::strerror(rc);
        return -1;
    }
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so without this the child would inherit an
    // ignored SIGPIPE.
    for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGQUIT}) sigaddset(&defaults, s);
    pid_t pid = -1;
    rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (rc == 0) rc = posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&attr, &none);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&attr, &defaults);
    if (rc == 0) rc = posix_spawn(&pid, path.c_str(), &actions, &attr, words.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = path + ": " + std::strerror(rc);
        return -1;
    }
    return pid;
}

}  // namespace platform
