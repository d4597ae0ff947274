// The operator's notice of a chain that cannot be written for a storage
// reason (a full disk, a file system gone read-only, an I/O error): one
// console line per episode of one chain file. An episode begins with the
// first failed write or flush of that file and ends with its next successful
// flush. The application core installs the sink that shows the line; the
// chain layer knows nothing of the console.
#pragma once

#include <exception>
#include <functional>
#include <string>

// Shows one line; installed by the owner of the console.
using TStorageNoticeSink = std::function<void(const std::string& ALine)>;
// Installs the sink for the whole process (an empty one removes it).
void SetStorageNoticeSink(TStorageNoticeSink ASink);

// The line for a chain file at APath whose write failed with the system's
// error ACode: "System: ERROR, chain <file name> not written: <the system's
// error text> (<APath>)".
std::string StorageNoticeLine(const std::string& APath, int ACode);

// One chain file's episode; its owner serialises the calls.
class TStorageEpisode {
public:
    // A write or flush of the file at APath failed with AError: the first
    // storage failure of an episode shows its line. Failures of other kinds
    // (an image too large, a record out of place) show nothing.
    void Failed(const std::string& APath, const std::exception& AError);
    // A flush of the file succeeded: the episode, if any, has ended.
    void Succeeded() { FShown = false; }

private:
    bool FShown = false;
};
