// The report file written whole: the report goes to a temporary file in
// STATFILE's folder, which is renamed over STATFILE once it is complete.
// A reader, or a second krel at the same moment, only ever sees an old or a
// new report whole, and a krel that is stopped leaves the old one.
//
// Where the report cannot be replaced so, it is written in place as an
// emptied STATFILE: STATFILE has other hard links (they would keep the old
// report), or no temporary can be made beside it (the folder is not
// writable, say). A symbolic link STATFILE stays a link: the file it points
// to is replaced; one that points to nothing is written through in place.
//
// One report per process at a time. Its temporary is committed as
// run/file_commit.h commits one: SIGINT, SIGTERM, SIGHUP and the other
// ending signals remove it before they end the process (one ignored when
// krel started stays ignored).
#pragma once

#include <cstdio>
#include <string>

#include "run/file_commit.h"

struct ReportFile {
  FILE* stream = nullptr;  // the open report, buffered by the caller
  std::string path;        // STATFILE as the configuration gives it
  // The temporary and the file it replaces (STATFILE, its link followed);
  // no temporary when written in place.
  PendingFile pending;
  // Where openReportFile refused a STATFILE that is neither a regular file
  // nor a folder, what it is ("a FIFO", "a character device"); else errno
  // tells why.
  const char* refusedKind = nullptr;
};

// Opens the report for `path`. Refuses (returns false, nothing created)
// an empty path (ENOENT, as no file has that name), a STATFILE that exists
// and is not a regular file (a folder: EISDIR; anything else by
// refusedKind), or one that cannot be opened for writing (errno's reason);
// such a file is never opened, or opened only after it was looked at,
// without waiting and without changing it. Otherwise
// makes the temporary, with STATFILE's permission bits and owner where the
// process may set them (a new report: 0666 less the umask), or empties
// STATFILE itself where it is written in place.
bool openReportFile(const std::string& path, ReportFile* report);

// Flushes, syncs and closes the report and renames the temporary over
// the target. Returns false (the temporary is removed, the old report
// stays) when a write, the flush, the sync, the close or the rename
// failed, or when `writeFailed`; in place, false when the file could not
// be written whole. The caller prints the message. The report is closed
// in every case.
bool commitReportFile(ReportFile* report, bool writeFailed);

// Closes the report and removes the temporary: the old report stays.
// In place, the emptied STATFILE keeps what was written to it.
void discardReportFile(ReportFile* report);
