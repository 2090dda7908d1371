// A file put in place whole by renaming: it is written to a temporary beside
// its target (temp_file.h: an ending signal removes it) and, once complete,
// synced and renamed over the target, whose folder is then synced. Until
// the rename the target holds what it held; after it, the whole new file.
// krel's report and every file krel-log writes are committed so.
//
//   PendingFile file;
//   if (openPendingFile(target, ".XXXXXX", &file) != PendingOpen::kOpened) ...  // errno
//   ... std::fwrite / std::fprintf to file.stream ...
//   int error;
//   if (!commitPendingFile(&file, false, &error)) ...  // the target as it was
//   (or discardPendingFile(&file) when the writer gives up on the way)
//
// What the target may be (a regular file, not an input, a link followed)
// is for the caller to decide before it opens one.
#pragma once

#include <cstdio>
#include <string>

struct PendingFile {
  FILE* stream = nullptr;  // open on the temporary; null when none is
  std::string temp;        // the temporary's path; empty when none exists
  std::string target;      // the file the commit replaces
  int mode = -1;           // permission bits the commit gives it (-1: as made);
                           // openPendingFile leaves it as it is
  int folderError = 0;     // after a commit: 0, or why the folder did not sync
};

enum class PendingOpen {
  kOpened,       // file->stream is open on a new temporary
  kNoTemporary,  // no temporary could be made beside the target
  kNoStream,     // one was made but no stream could be opened on it (removed)
};

// Makes the temporary `target + suffix` (`suffix` ends in "XXXXXX"; mode
// 0600, closed on exec) and a stream on it, for `target`. When it returns
// other than kOpened, errno says why and nothing is left behind.
PendingOpen openPendingFile(const std::string& target, const char* suffix, PendingFile* file);

// Flushes the stream, gives the file `mode`, syncs it, closes it and renames
// it over the target; then syncs the target's folder (`folderError` the
// errno when that fails: the file is in place, but a crash may yet lose
// the rename). Returns true when the target holds the whole file. Otherwise, or when the caller's `writeFailed`,
// removes the temporary (the target stays as it was) and returns false with
// `*error` the errno of the first step that failed. The stream is closed
// and the temporary gone in every case.
bool commitPendingFile(PendingFile* file, bool writeFailed, int* error);

// Closes the stream and removes the temporary; the target stays as it was.
void discardPendingFile(PendingFile* file);
