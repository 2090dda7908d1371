// Reading the event log: the period bounds, clipping to the work window and
// handing each selected event to the accumulation, in log order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/log_format.h"
#include "run/run_state.h"

// Reads Settings.logPath from its first byte to its end. Returns 0 when the
// whole log was read (also when nothing was selected), -1 after printing
// "Can not open file" or "Log file have invalid format". Today is taken
// from the system clock.
int readEventLog(RunState& run);

// How the log file is read: by the counting thread alone (kOff), with a
// reading thread filling a ring of blocks while it counts (kOn), or with
// node threads besides that count the sums and the nodes (kShared). kAuto
// reads alone a file shorter than 4 MiB, or one that is no regular file,
// or on one processor; reads ahead on two or three processors; and shares
// from four on. The results are the same.
enum class ReadAhead { kAuto, kOn, kOff, kShared };

// Sizes for tests: blocks of the ring (0: 512 KiB) and node threads with
// kShared (0: the machine's choice; at most kMaxNodeThreads).
struct ReadTuning {
  size_t blockSize = 0;
  int nodeThreads = 0;
};

// readEventLog with today taken from `now`.
int readEventLogAt(RunState& run, Moment now, ReadAhead readAhead = ReadAhead::kAuto,
                   const ReadTuning& tuning = {});

// Sets periodStart, periodEnd and lookbackStart from today's local date
// (taken from `now`) and the settings.
void computePeriod(RunState& run, Moment now);
