// Shared pieces of the fuzz targets: the input as a file that the readers
// open by path, and the fixed clock and zone of every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report/report_context.h"
#include "run/messages.h"
#include "run/run_state.h"
#include "stats/counting.h"

// The fixed "now" of the targets: 2026-12-22 12:00:00 in Europe/Berlin, the
// clock of the end-to-end tests, so that seeds from their fixtures fall
// into the period.
constexpr Moment kFuzzNow = 1797937200u;
// 2026-10-28 12:00:00 in Europe/Berlin: a week back holds the autumn change.
constexpr Moment kFuzzAutumnNow = 1793185200u;

// Sets TZ=Europe/Berlin once for the process.
void useFuzzZone();

// An in-memory file holding exactly `data`, reopenable by its path. One per
// process, rewritten for every input.
class InputFile {
 public:
  InputFile();
  // Replaces the contents; returns the path to open.
  const std::string& write(const uint8_t* data, size_t size);

 private:
  int fd_ = -1;
  std::string path_;
};

// A run as krel's driver makes it: the parts of RunState, a sink on
// standard output, and the reading's and the report's contexts over them.
struct FuzzRun : RunState {
  MessageSink messages{};
  Counting counting{settings, clock, counts, messages, false, 0, {}};
  ReportContext report{settings, counts, clock, messages};
};

// The node table and index of one input kept for the next: allocating
// 16384 fresh records costs most of a small input's time under the
// sanitizers. The accumulation writes no record at or after nodeCount, so
// clearing the records in use returns the table to how allocateRunCounts
// leaves it.
class SpareTables {
 public:
  // allocateRunCounts for a freshly constructed `run`, with the tables kept.
  void allocate(FuzzRun& run);
  // Keeps the tables of `run` and releases it (releaseRunState).
  void release(FuzzRun& run);

 private:
  std::vector<NodeStats> table_;
  std::vector<int32_t> index_;
};

// Feeds one configuration line, as written in a file, to the reader's line
// interpreter. Aborts when the line is refused: the targets' own settings
// must always be valid.
void configure(FuzzRun& run, const char* line);

// The settings of an event-log target's run, chosen by the input's first
// byte: the window shape (whole day, a day window, one across midnight),
// CRASH marks on or off, the length of the period; the log at `path`.
void configureLogRun(FuzzRun& run, uint8_t choice, const std::string& path);
// Today for that run: in December, or in the week after the autumn change.
Moment fuzzNowOf(uint8_t choice);

// Aborts with a message on standard error when `condition` is false; a
// broken invariant is a finding like a crash.
void fuzzCheck(bool condition, const char* what);
