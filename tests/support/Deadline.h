// Deadlines of the waits for events that must come. A deadline is only ever
// reached when a test fails, so it is generous, and longer still in a
// sanitizer build, where the threads a test waits for run many times slower
// (ThreadSanitizer most of all) and a loaded machine slows them further.
#pragma once

#include <chrono>

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSanitizerSlowdown = 3;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int kSanitizerSlowdown = 10;
#elif __has_feature(address_sanitizer)
inline constexpr int kSanitizerSlowdown = 3;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

// The time point `ABase` of an uninstrumented build from now, scaled for the
// sanitizers.
inline std::chrono::steady_clock::time_point EventDeadline(std::chrono::milliseconds ABase = std::chrono::seconds(60)) {
    return std::chrono::steady_clock::now() + ABase * kSanitizerSlowdown;
}

}  // namespace testsupport
