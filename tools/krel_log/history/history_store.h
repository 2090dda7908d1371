// What a history database holds, stored by krel-log history and read by
// export --history and the page. A window is stored whole or not at all:
// its row and its nodes' rows are replaced together, so a window counted
// twice (a retry, an overlap, a longer period) is held once.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_columns.h"
#include "history/history_db.h"
#include "history/history_view.h"
#include "run/run_state.h"

// Stores, in the update that beginHistoryUpdate began, every window of the
// run's period that ended before `now`, with the rows of its nodes (those
// with a counted session in it); a window that lies after `now` is left
// out, and no other window of the database is touched. `*stored` is the
// number of windows stored. False after the message ("cannot store in").
bool storeHistoryWindows(HistoryDb& db, const RunCounts& counts, LocalClock& clock, Moment now,
                         int32_t* stored);

// A stored window, as export --history writes it.
struct StoredDay {
  std::string date;   // "2026-12-19"
  std::string start;  // "2026-12-19T00:00:00+01:00", as export gives it
  std::string end;
  std::array<uint64_t, kHistoryDayColumns> figures{};
};
// A node's figures summed over the windows of a range.
struct StoredNode {
  std::string address;  // "2:5020/10.0"
  uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::array<uint64_t, kHistoryNodeCounters> counters{};
  uint64_t crashMarks = 0;
  int64_t lastContact = 0;  // the start of its last session in the range
};

// The stored windows whose dates lie from `fromDate` to `toDate` (date
// numbers, 0: no bound), in order, and the nodes with a session in them,
// by address. False after the message ("cannot read").
bool readStoredRange(HistoryDb& db, int32_t fromDate, int32_t toDate,
                     std::vector<StoredDay>* days, std::vector<StoredNode>* nodes);

// Fills `view` for the range from `fromDate` to `toDate` (date numbers;
// 0 for the first or last stored window): the range's figures and those
// of the range of the same length before it, the months of the whole
// database, the last 400 windows up to the range's end and the range's 50
// busiest nodes with their last contact ever stored. The database is one
// that openHistoryForReading opened. False after the message.
bool readHistoryView(HistoryDb& db, int32_t fromDate, int32_t toDate, HistoryView* view);
