// The period day by day: for each work window of the period the figures
// that the totals have (dials ... outs, all but links), the CRASH marks and
// the bad answers, counted while the log is read, beside the totals
// (stats/accumulate.h), by the log's reader (stats/record_counting.cc), in
// each piece of a log read in pieces too (stats/pieces.h).
//
// An event adds to the window in which its clipped start lies, every
// figure of it, as the totals take the whole of it at its start; so the
// windows add up to the totals exactly. A session adds only when its node
// has a place in the node table, as the node figures that the totals sum.
// A bad answer adds to the window of its answer, a CRASH mark to that of
// its incoming session.
//
// The windows are those of the period (startDay - endDay of them): window
// i begins on the local date `first + i days` at the window's start (the
// first at periodStart itself) and runs until the next one begins (the
// last to periodEnd). Memory: a DayRow (176 bytes), a date and two moments
// per window.
//
// With `nodesWanted` each node's figures per window are counted as well
// (NodeDayRow, sparse): the same counters of the same sessions through the
// same counting, so that a window's node rows add up to its day row's
// counters and CRASH marks; refused nodes have none. The pieces' node rows
// merge as the day rows do, the later piece's last contact taking the
// place of the earlier's.
//
// Counting is off in a fresh DayCounts (krel's report has no days); a run
// that wants them sets `wanted` before the log is read, and readEventLog
// lays out the windows once the period is known (prepareDayCounts).
#pragma once

#include <cstdint>

#include "log/log_format.h"
#include "run/day_rows.h"
#include "run/run_state.h"
#include "stats/event_roles.h"
#include "stats/session_counters.h"
#include "time/local_time.h"

// Lays out the windows of the period from `now` (today), the settings and
// periodStart/periodEnd, all rows zero, when `wanted`; else leaves days
// off. Called by readEventLog once the period is known.
void prepareDayCounts(DayCounts& days, const RunSettings& settings, LocalClock& clock, Moment now);

// The same windows, rows zero, in a piece's own days.
void preparePieceDays(DayCounts& piece, const DayCounts& run);

// Adds every row of `other` (same windows) into `days`.
void addDayCounts(DayCounts& days, const DayCounts& other);

// The row of the window that holds `moment`: the cached one, or a search
// (findDayRow, which caches what it found).
DayRow& findDayRow(DayCounts& days, Moment moment);
inline DayRow& cachedDayRow(DayCounts& days, Moment moment) {
  if (moment - days.from <= days.to - days.from && days.from <= days.to) {
    return days.rows[days.at];
  }
  return findDayRow(days, moment);
}

inline bool countingDays(const DayCounts& days) { return days.counting; }

// The row of the node at `address` in window `window`, made when new.
NodeDayRow& nodeDayRow(DayCounts& days, uint64_t address, uint32_t window);

// A session's part of its node's row in the window last looked up (days.at).
inline void addNodeDaySession(DayCounts& days, uint8_t type, Moment start, uint32_t duration,
                              const SessionInfo& session, bool crashed) {
  const NodeAddress address{session.zone, session.net, session.node, session.point};
  NodeDayRow& node = nodeDayRow(days, addressKey(address), days.at);
  countSessionCounters(type, duration, session,
                       [&node](auto at, uint64_t amount) { node.counters[at] += amount; });
  node.crashMarks += crashed;
  node.lastContact = start;
}

// A CRASH mark that the merge of a piece finds, in its day and, with the
// node rows, in the node's row there.
void countDayLateCrash(DayCounts& days, uint64_t address, Moment start);

// The hook, called after an event's totals were counted: adds the event to
// its window, every figure of it. The accumulation leaves two marks for it
// in DayCounts as it counts (stores on rare paths, so that the reading loop
// stays as it was): `refusedSession` for a session whose node the table
// refused, `crashed` for an incoming session that put a CRASH mark; both
// are cleared here. The reading has two loops, one with addDayEvent inlined
// after recordEvent and one without (krel's report: no trace of the days
// in its loop).
inline void addDayEvent(DayCounts& days, uint8_t type, Moment start, uint32_t duration,
                        const SessionInfo* info) {
  const bool refused = days.refusedSession;
  const bool crashed = days.crashed;
  days.refusedSession = false;
  days.crashed = false;
  DayRow& row = cachedDayRow(days, start);
  row[kDayDials] += type == event::Dial;
  row[kDayAnswers] += type == event::Answer;
  row[kDayBusySeconds] += countedEvent(type) ? duration : 0;
  if (!isSession(type)) return;
  row[kDayOnlineSeconds] += duration;
  if (refused) {
    ++days.refusedSessions;
    return;
  }
  const SessionInfo empty{};
  const SessionInfo& session = info != nullptr ? *info : empty;
  countSessionCounters(type, duration, session,
                       [&row](auto at, uint64_t amount) { row[kDayCounters + at] += amount; });
  row[kDayCrashMarks] += crashed;
  if (days.nodesWanted) addNodeDaySession(days, type, start, duration, session, crashed);
}
// A bad answer, the answer at `answer` (markBadAnswer).
void countDayBadAnswer(DayCounts& days, Moment answer);
