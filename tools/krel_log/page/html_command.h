// html [OPTIONS] CONFIG: the figures of Krel's run as one web page (see
// command/options.h for how a command joins the tool).
#pragma once

#include "command/options.h"

extern const CommandSpec kHtmlCommand;
