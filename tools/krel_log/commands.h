// The commands of krel-log, each defined in its own file (see options.h for
// how a command joins the tool). A command returns the exit status:
// 0 success, 1 failure, 2 bad usage.
#pragma once

#include "options.h"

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
// export [OPTIONS] CONFIG: the figures of Krel's run as JSON, CSV or OpenMetrics.
extern const CommandSpec kExportCommand;
// html [OPTIONS] CONFIG: the figures of Krel's run as one web page.
extern const CommandSpec kHtmlCommand;
