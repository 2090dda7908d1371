// history --db FILE CONFIG: the ended work windows of Krel's period stored
// in a station's history database (see command/options.h for how a command
// joins the tool, history/history_db.h for the database).
#pragma once

#include "command/options.h"

extern const CommandSpec kHistoryCommand;
