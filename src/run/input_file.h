// Opening a file that krel reads to its end: the configuration, the log
// and the template. A device is refused before it is opened: /dev/zero
// would be read forever, a terminal would wait for typing, and opening
// some devices does something. A folder opens on Linux but can never be
// read: it is refused as EISDIR. A FIFO (a pipe, a process substitution)
// is opened as a file is, and waits in the open until its writer comes.
#pragma once

#include <sys/types.h>

// What a device is, for the note that refuses it: "a character device",
// "a block device"; null for any other kind of file.
const char* deviceKind(mode_t mode);

// An opened input, or why not: errno's `error`, or the kind of device
// (deviceKind) that `path` names.
struct OpenedInput {
  int fd = -1;
  int error = 0;
  const char* device = nullptr;
};

// Opens `path` for reading (a symbolic link such as /dev/stdin is
// followed, so a pipe or a file on standard input opens and a terminal is
// refused), with close-on-exec.
OpenedInput openInput(const char* path);

// Why `input` was not opened, for "cannot open ...: REASON": the system's
// reason, or "it is a character device".
struct InputRefusal {
  char text[64];
};
InputRefusal refusalOf(const OpenedInput& input);
// The same for errno's `error` or, where not null, the file's `kind` ("a
// FIFO", "a character device").
InputRefusal refusalOf(int error, const char* kind);
