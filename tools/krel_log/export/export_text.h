// The texts of krel-log export as strings, for the page that offers them
// to download: the same writers as the command's, byte for byte.
#pragma once

#include <string>

#include "run/messages.h"
#include "run/run_state.h"

// `krel-log export`'s JSON of the run; its messages are those `messages`
// kept. Empty when no memory stream could be opened.
std::string exportJsonText(const RunSettings& settings, const RunCounts& counts,
                           LocalClock& clock, MessageSink& messages);

// `krel-log export --csv`'s text, the totals row included; empty as above.
std::string exportCsvText(const RunSettings& settings, const RunCounts& counts,
                          LocalClock& clock);
