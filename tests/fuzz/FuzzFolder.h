// A folder of one fuzz process for the files a harness writes, in shared
// memory when the system has it (the harnesses write and sync files on every
// run), removed when the process exits; and the writing of a file whole.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "AppCore/ByteIO.h"

inline const std::filesystem::path& FuzzFolder() {
    static const std::filesystem::path folder = [] {
        std::error_code ec;
        const std::filesystem::path base =
            std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                          : std::filesystem::temp_directory_path();
        std::filesystem::path f = base / ("tevro_fuzz_" + std::to_string(::getpid()));
        std::filesystem::remove_all(f, ec);
        std::filesystem::create_directories(f);
        return f;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(FuzzFolder(), ec);
        });
        return true;
    }();
    (void)removedAtExit;
    return folder;
}

inline void WriteWhole(const std::filesystem::path& p, TByteView bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline TBytes ReadWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return TBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Cuts `n` bytes (fewer when the input is shorter) off the front of the input.
inline TByteView TakeFront(TByteView& in, size_t n) {
    n = std::min(n, in.size());
    const TByteView front = in.first(n);
    in = in.subspan(n);
    return front;
}

// A 16-bit little-endian length off the front of the input (0 when too short).
inline size_t TakeLength(TByteView& in) {
    const TByteView b = TakeFront(in, 2);
    return b.size() == 2 ? size_t{b[0]} | size_t{b[1]} << 8 : 0;
}
