// A station's history as the history database would give the page: ten
// years of a 300-node station, more than the page draws of each part.
#pragma once

#include "history/history_view.h"

// For the week to 2026-12-21 (the period) and the week before it: 3650
// stored days to 2026-12-21, one a day but for every 50th, with figures
// past 32 bits; 120 months from 2017-01; all 300 nodes as the busiest,
// their last contacts on 2026-12-21. Worktime "08:00-20:00", zone
// "Europe/Berlin".
HistoryView tenYearHistory();
