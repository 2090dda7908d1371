// The commands that look inside a log and make or mend one (see
// command/options.h for how a command joins the tool).
#pragma once

#include "command/options.h"

// dump LOG: every record as a line of text.
extern const CommandSpec kDumpCommand;
// compose TEXT OUT: the log that the text form describes.
extern const CommandSpec kComposeCommand;
// synth [OPTIONS] OUT: a synthetic log of a busy station.
extern const CommandSpec kSynthCommand;
// repair LOG: moves a cut last record of a log into LOG.cut and truncates
// the log after its last whole record; refuses a whole log and an existing
// LOG.cut.
extern const CommandSpec kRepairCommand;
// cat [--rotated BASE] [--output FILE] LOG...: the logs, plain or gzip, xz
// or zstd data, as one log; refuses, writing nothing, a set with a file that
// is not a log or a cut record before the end.
extern const CommandSpec kCatCommand;
