// Everything krel-log prints on standard error goes through complain: one
// message, "krel-log COMMAND: TEXT" and a line end ("krel-log: TEXT" without
// a command). The texts that several commands share are named here.
#pragma once

#include <cstdarg>

// A file that could not be opened, read or written, and the system's reason.
inline constexpr char kCannotOpen[] = "cannot open %s: %s";
inline constexpr char kCannotRead[] = "cannot read %s";
inline constexpr char kCannotWriteStdout[] = "cannot write the standard output";
inline constexpr char kFileFailed[] = "%s %s: %s";  // what was done, the path, the reason
// An output that is refused, and why.
inline constexpr char kWillNotWrite[] = "will not write %s: %s";
// A file that fails the log check, and what it looks like.
inline constexpr char kNotALog[] = "%s does not look like an event log (%s)";

void complain(const char* command, const char* format, ...) __attribute__((format(printf, 2, 3)));

// complain, followed by the line that points to the help: "Try 'krel-log
// COMMAND --help' for more information." ('krel-log --help' without a
// command).
void complainOfUsage(const char* command, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// complain or, with `usage`, complainOfUsage over a va_list.
void complainWith(const char* command, bool usage, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));
