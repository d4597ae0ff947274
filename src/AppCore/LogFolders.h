// The log folders of earlier runs. At each start the application core moves
// the log folder "<name>" aside to "<yyyymmdd_hhnnss><name>" beside it, with
// "_<n>" appended when that name is taken; only the newest of them are kept.
#pragma once

#include <cstddef>
#include <string>

// Earlier runs' log folders kept beside the current one.
constexpr size_t kKeptLogRuns = 20;

// Moves an existing log folder aside to "<stamp><name>" beside it (the first
// free one of that name, "_1", "_2", ... appended) and creates it anew, empty;
// a missing folder is only created. The moved folder's path, or empty when
// nothing was moved.
std::string RotateLogFolder(const std::string& APathLog, const std::string& AStamp);

// Removes the earlier runs' folders of the log folder APathLog (those named as
// above, and real folders, never links) but the newest AKeep, oldest first by
// their time stamp and number. Nothing else beside it is touched. The number
// of folders removed.
size_t PruneLogFolders(const std::string& APathLog, size_t AKeep = kKeptLogRuns);
