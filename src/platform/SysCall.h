// Helpers over system calls that a signal may interrupt.
#pragma once

#include <cerrno>
#include <cstddef>

namespace platform {

// Calls `call` again while it fails (-1) with EINTR, and gives its last result;
// errno is as that call left it.
template <class Call>
auto RetryInterrupted(Call call) {
    for (;;) {
        const auto rc = call();
        if (rc != -1 || errno != EINTR) return rc;
    }
}

// Writes all n bytes to the descriptor at its current position. False on a
// failure, with errno set.
bool WriteAll(int fd, const void* data, size_t n);

}  // namespace platform
