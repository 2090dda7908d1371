// The files that krel-log commands write: compose and synth OUT, and every
// other file a user names for a command to write (an `--output FILE`, say):
// written whole or not at all, and never over something that is not the
// command's own output. A new command that writes a file opens it here, with
// its inputs in OutputRules and a "--force" flag of its own for `force`.
//
//   OutputFile out;
//   if (!openOutput("compose", path, rules, &out)) return 1;  // message printed
//   ... std::fwrite / std::fprintf to out.stream ...
//   if (!commitOutput(&out)) return 1;                       // message printed
//   (or discardOutput(&out) when the command fails on the way)
//
// A path "-" is standard output: no file checks, commit flushes it. Any
// other path is written to a new temporary file beside it (OUT.XXXXXX, so
// on the same file system), which commit syncs and renames into place;
// discard, and a failed commit, remove it, so a failed run leaves nothing
// behind and OUT as it was.
//
// The temporary is committed as run/file_commit.h commits one: SIGINT, SIGTERM, SIGHUP,
// SIGPIPE, SIGQUIT, SIGXFSZ (a file-size limit) and SIGXCPU remove it and
// end the run as the signal ends it (the shell sees 128 + its number), as
// does a command that calls exit with an output still open; SIGKILL cannot
// be caught and may leave OUT.XXXXXX, never a torn OUT. Outputs are
// opened, committed and discarded on one thread while no other thread of
// the process runs; at most kTempFiles are open at once.
//
// openOutput refuses, with "krel-log CMD: will not write OUT: reason" and
// without opening OUT, an OUT that exists and is not a regular file (a
// directory, device, FIFO, socket, or a symbolic link to one of these or to
// nothing), an OUT that is one of the command's inputs (by device and
// inode, whatever the spelling), and any other existing OUT unless the
// command's --force was given. A replaced file keeps its permission bits,
// and a symbolic link to a regular file stays a link: its target is
// replaced.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run/file_commit.h"
#include "run/temp_file.h"  // syncFolderOf, kTempFiles

struct OutputRules {
  bool force = false;               // an existing regular OUT may be replaced
  std::vector<const char*> inputs;  // the command's input files ("-" is skipped)
};

struct OutputFile {
  std::string command;   // for messages: "krel-log COMMAND: ..."
  std::string path;      // OUT as the user gave it
  FILE* stream = nullptr;  // standard output, or pending.stream
  // The temporary (none for standard output), the file that commit
  // replaces (OUT, a link resolved) and the permission bits it gets.
  PendingFile pending;
};

// Prepares OUT for writing. Returns false, after a message on standard
// error, when OUT may not be written or the temporary cannot be created.
bool openOutput(const char* command, const char* path, const OutputRules& rules,
                OutputFile* out);

// For a file that a command updates in place rather than replaces (the
// history database, which keeps its own journal): refuses OUT as
// openOutput does, with its message, but an existing regular file is
// accepted without --force. Opens nothing.
bool checkUpdatedOutput(const char* command, const char* path, const OutputRules& rules);

// Closes the stream and puts the whole file in place. Returns false after a
// message when writing failed; OUT is then unchanged.
bool commitOutput(OutputFile* out);

// Closes the stream and removes the temporary file; OUT is unchanged.
void discardOutput(OutputFile* out);
