// Temporary files that are put in place whole, or removed: krel's report
// and every file krel-log writes are written to a temporary beside their
// target and renamed over it when complete (file_commit.h does so).
//
// A process ended by SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGXFSZ (a
// file-size limit) or SIGXCPU (a CPU-time limit) while a temporary exists
// removes it and then ends as the signal ends it (the shell sees 128 + its
// number); so does one that calls exit with a temporary still recorded. A
// signal that was ignored when the process started (nohup, trap '') stays
// ignored. The handlers are installed by the first createTempFile. SIGKILL
// cannot be caught: it may leave a temporary, never a torn target.
//
// Temporaries are created and finished on one thread while no other
// thread of the process runs (threads may run while one exists); at most
// kTempFiles exist at once.
#pragma once

#include <string>

constexpr int kTempFiles = 4;

// Creates a new file from `pattern` (a path ending in "XXXXXX", as mkstemp
// takes it; mode 0600) and records it for the signal handlers. Returns its
// descriptor with its path in `*path`, or -1 with errno set (ENAMETOOLONG
// for a path too long to record, EMFILE with kTempFiles recorded).
int createTempFile(const std::string& pattern, std::string* path);

// Renames the recorded temporary `path` over `target`, or removes it when
// `target` is null or the rename fails, and forgets it. Returns true when
// renamed; otherwise false with errno set by the failing rename (0 when
// none was asked for).
bool finishTempFile(const std::string& path, const char* target);

// Makes the new directory entry of `path` durable. Some file systems cannot
// sync a directory (EINVAL); their entries are then as safe as they get.
// Returns 0, or the errno of the open or the sync that failed.
int syncFolderOf(const std::string& path);
