// The history database as the page reads it (krel-log html --history).
#pragma once

#include <cstdint>

#include "history/history_view.h"

// Reads from the history database `db` the view of the dates fromDate to
// toDate (year * 10000 + month * 100 + day, both counted): the stored days
// up to toDate, the months, the range's figures and those of as many days
// just before it, and the range's busiest nodes. True with `view` filled;
// false after a message on standard error, `view` and the database as they
// were.
bool readHistoryView(const char* db, int32_t fromDate, int32_t toDate, HistoryView* view);
