// The program's version in the forms the node needs, the start-up banner, the
// command prompt and the "manifest" file that describes the program's file.
#pragma once

#include <cstdint>
#include <string>

#include "AppCore/ByteIO.h"
#include "AppCore/Types.h"
#include "platform/Clock.h"

constexpr uint8_t VersionMajor = 2;
constexpr uint8_t VersionMinor = 0;
constexpr uint8_t VersionRelease = 1;
constexpr uint32_t VersionBuild = 1;

// Major, minor, release, then the build as 4 bytes, least significant first.
TBytes GetVersionBytes();
// "major.minor.release"
std::string GetVersion();
// "major.minor.release.build"
std::string GetFullVersion();

std::string GetWelcomeText(TLanguages ALang);
std::string GetCommandPrompt(TLanguages ALang);

// The thirteen CR LF lines of the manifest of a program file of `fileSize`
// bytes whose SHA-256 is `sha256Hex` (64 lower-case digits, or empty when the
// file could not be read), written at local time `created`.
std::string ManifestText(uint64_t fileSize, const std::string& sha256Hex, const platform::DateTime& created);

// Writes the file "manifest" beside the program file `AFileName`, replacing any
// file of that name. The manifest is written even when the program file cannot
// be read (size 0, no digest); the result is false then, or when the manifest
// cannot be written (nothing half-written is left behind).
bool CreateManifest(const std::string& AFileName);
