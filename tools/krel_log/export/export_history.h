// export --history FILE: the windows a history database holds (history/),
// written as export writes a run's days: the JSON's `days` and the nodes'
// figures summed over the range, or the day CSV. A range's figures are
// those that export gives for the same period from a log that still holds
// it.
#pragma once

#include <string>

struct HistoryExport {
  const char* database = nullptr;  // FILE
  const char* from = nullptr;      // "YYYY-MM-DD", or null: from the first stored window
  const char* to = nullptr;        // the same, to the last
  bool csv = false;
  bool totals = true;              // the CSV's last row
  const char* output = "-";
  bool force = false;
};

// Writes the export; returns the exit status (0, 1 after a message, 2
// after a usage message for a DATE that is not one).
int exportHistory(const HistoryExport& request, const char* usageCommand);
