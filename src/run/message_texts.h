// The fixed texts of the run's messages, each named once, printed through a
// MessageSink (messages.h) by that name. They are printf formats: as named
// constants the compiler still checks each call's arguments against them.
// The texts are the system's own: they stay byte for byte.
#pragma once

namespace message {

// The command line (standard output).
inline constexpr char kUsage[] = "\nUSAGE: Krel <config_file>\n";

// The configuration. A wrong line's message ends without a line end:
// kAtLine follows it.
inline constexpr char kConfigNotOpened[] = "\nERROR: Can not open config file %s\n";
inline constexpr char kConfigNotRead[] = "\nERROR: Can not read config file %s\n";
inline constexpr char kDuplicateKeyword[] = "\nERROR: Duplicate keyword '%s'";
inline constexpr char kInvalidValue[] = "\nERROR: Invalid value '%s'";
inline constexpr char kUnknownKeyword[] = "\nERROR: Unknown keyword '%s'";
inline constexpr char kKeywordNotFound[] = "\nERROR: Keyword '%s' not found in config file\n";
inline constexpr char kStatFileIsInput[] = "\nERROR: STATFILE %s is the same file as %s\n";

// The log.
inline constexpr char kLogNotOpened[] = "\nERROR: Can not open file %s\n";
inline constexpr char kLogInvalid[] = "\nERROR: Log file have invalid format\n";
inline constexpr char kTooManyNodes[] = "\nERROR: Too many nodes...\n";

// The template and the report. A failing line's message ends without a
// line end: kAtLine follows it.
inline constexpr char kTemplateNotOpened[] = "\nERROR: Can not open template file %s\n";
inline constexpr char kTemplateNotRead[] = "\nERROR: Can not read template file %s\n";
inline constexpr char kStatFileNotOpened[] = "\nERROR: Can not open statfile %s\n";
inline constexpr char kStatFileNotWritten[] = "\nERROR: Can not write statfile %s\n";
inline constexpr char kNoMatchedBrace[] = "\nERROR: No matched brace in template";
inline constexpr char kInvalidKeyword[] = "\nERROR: Invalid keyword '%.*s' in template";
inline constexpr char kUnknownModifier[] = "Unknown type modifier '%s'";
inline constexpr char kInvalidAddress[] = "\nERROR: Invalid address '%s' in template";
inline constexpr char kTooManyCycleLines[] = "\nERROR: Too many NodeCycle lines in template";

// After a wrong line of the configuration or the template.
inline constexpr char kAtLine[] = " at line %d\n";

// Notes: the operator's extra help, on the notes stream (standard error),
// one line each, beside the message on standard output that stays as it is.
//
// The template's path, the path as a shell word and the converted file's
// path as a shell word. TRANSLIT: a character that code page 437 lacks
// becomes its nearest one rather than ending the conversion.
inline constexpr char kUtf8Template[] =
    "krel: warning: template %s is in UTF-8, but the report is written in code page "
    "437 (each character beyond ASCII becomes 2 to 4 characters); convert it with: "
    "iconv -f UTF-8 -t CP437//TRANSLIT %s > %s\n";
// A file that could not be opened or read: its keyword ("LOGFILE", or
// "config file"), its path and the system's reason.
inline constexpr char kNoteCannotOpen[] = "krel: cannot open %s %s: %s\n";
inline constexpr char kNoteCannotRead[] = "krel: cannot read %s %s: %s\n";
// A log that is compressed: its path, the compressor, the path again.
inline constexpr char kNoteCompressedLog[] =
    "krel: LOGFILE %s is compressed with %s, not an event log; krel-log cat reads it: "
    "krel-log cat %s > FILE\n";
// A log whose last record is cut: its path, the record's offset, the cut
// part ("header", "payload") and how many of its bytes the log holds.
inline constexpr char kNoteDamagedLog[] =
    "krel: LOGFILE %s is damaged at byte %llu: a cut %s (%zu bytes)\n";
// A log that does not look like one: its path and the log-shape rule's
// reason.
inline constexpr char kNoteNotLog[] = "krel: LOGFILE %s does not look like an event log (%s)\n";
// The work windows of the period that the log does not hold: its path,
// its first (last) record's start, the period's start (end), and the local
// dates of the first and last such window.
inline constexpr char kNoteLogBegins[] =
    "krel: LOGFILE %s begins %s, after the period's start %s: it holds none of the period's "
    "days %s to %s\n";
inline constexpr char kNoteLogEnds[] =
    "krel: LOGFILE %s ends %s, before the period's end %s: it holds none of the period's "
    "days %s to %s\n";
// The period's first and last moments, and the days that gave them.
inline constexpr char kNoteEmptyPeriod[] =
    "krel: the period is empty: it begins %s, at or after its end %s (STARTDAY %d, ENDDAY %d)\n";
// The log's path and the period's first and last moments.
inline constexpr char kNoteNoEvent[] = "krel: no event of %s lies between %s and %s\n";
// A report put in place whose folder did not sync: its path and the reason.
inline constexpr char kNoteFolderNotSynced[] =
    "krel: STATFILE %s is written, but its folder could not be synced (a crash may lose it): %s\n";

}  // namespace message
