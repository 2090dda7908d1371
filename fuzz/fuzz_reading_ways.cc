// Fuzz target: any bytes as the event log, read every way there is (alone,
// and in two to sixteen pieces with prefixes from 5 bytes to the default
// 1 MiB, through buffers down to one record, with wrong points) under the
// settings the first byte chooses (as in fuzz_event_log), with the period
// counted day by day. Every way must leave the same run state, print the
// same messages and return the same status as reading alone.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "run/run_state.h"
#include "stats/event_log.h"

namespace {

// Reading alone first, the reference. The inputs are short: the prefixes
// are a few records long, so that the pieces really cut them, and buffers
// of 4 KiB hold them whole, as the pieces' 256 KiB would, with less memory
// to set up.
const ReadTuning kWays[] = {
    {.pieces = 1},
    {.pieces = 2, .bufferSize = 4096},  // the prefix of 1 MiB: the first piece counts all
    {.pieces = 2, .prefix = 5, .bufferSize = 4096},
    {.pieces = 3, .prefix = 61, .bufferSize = 61},
    {.pieces = 5, .prefix = 300, .bufferSize = 64},
    {.pieces = 16, .prefix = 5, .bufferSize = 4096},
    {.pieces = 3, .prefix = 5, .bufferSize = 4096, .wrongPoints = true},
};

// What a reading printed: standard output goes to a memory file meanwhile.
class Capture {
 public:
  Capture() : fd_(memfd_create("krel-fuzz-stdout", 0)) { fuzzCheck(fd_ >= 0, "memfd_create"); }

  void begin() {
    std::fflush(stdout);
    fuzzCheck(ftruncate(fd_, 0) == 0 && lseek(fd_, 0, SEEK_SET) == 0, "reset capture");
    saved_ = dup(1);
    fuzzCheck(saved_ >= 0 && dup2(fd_, 1) == 1, "capture stdout");
  }

  std::string end() {
    std::fflush(stdout);
    fuzzCheck(dup2(saved_, 1) == 1, "restore stdout");
    close(saved_);
    std::string text(static_cast<size_t>(lseek(fd_, 0, SEEK_END)), '\0');
    fuzzCheck(pread(fd_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()),
              "read capture");
    return text;
  }

 private:
  int fd_;
  int saved_ = -1;
};

struct Reading {
  std::unique_ptr<FuzzRun> run = std::make_unique<FuzzRun>();
  LogReadResult status = LogReadResult::kRead;
  std::string printed;
};

void readWay(Reading& reading, const ReadTuning& way, uint8_t choice, const std::string& path,
             Capture& capture) {
  configureLogRun(*reading.run, choice, path);
  reading.run->counts.days.wanted = true;  // the period day by day too, as krel-log counts it
  allocateRunCounts(reading.run->counts);
  capture.begin();
  reading.status = readEventLogAt(reading.run->settings, reading.run->clock, reading.run->counts,
                                  reading.run->messages, fuzzNowOf(choice), way);
  reading.printed = capture.end();
}

bool sameNode(const NodeStats& a, const NodeStats& b) {
  bool same = a.key == b.key && a.lastEnd == b.lastEnd && a.line && b.line && *a.line == *b.line;
  for (const NodeCounter& counter : kNodeCounters) same = same && a.*counter.field == b.*counter.field;
  return same;
}

void checkSame(const Reading& a, const Reading& b) {
  fuzzCheck(a.status == b.status, "same status");
  fuzzCheck(a.printed == b.printed, "same messages");
  const FuzzRun& x = *a.run;
  const FuzzRun& y = *b.run;
  fuzzCheck(x.settings.periodStart == y.settings.periodStart &&
                x.settings.periodEnd == y.settings.periodEnd,
            "same period");
  fuzzCheck(x.counts.dayCount == y.counts.dayCount && x.counts.dayAnchor == y.counts.dayAnchor &&
                x.counts.pendingAnswer == y.counts.pendingAnswer,
            "same counts in log order");
  fuzzCheck(x.counts.answerCount == y.counts.answerCount &&
                x.counts.dialCount == y.counts.dialCount &&
                x.counts.busySeconds == y.counts.busySeconds &&
                x.counts.onlineSeconds == y.counts.onlineSeconds &&
                x.counts.busySlotSeconds == y.counts.busySlotSeconds,
            "same sums");
  fuzzCheck((x.counts.badLine == nullptr) == (y.counts.badLine == nullptr) &&
                (!x.counts.badLine || *x.counts.badLine == *y.counts.badLine),
            "same BadLine");
  fuzzCheck(!x.counts.badLine || *x.counts.badCounts == *y.counts.badCounts,
            "same bad answers per slot");
  fuzzCheck(
      x.counts.days.starts == y.counts.days.starts && x.counts.days.rows == y.counts.days.rows,
      "same days");
  fuzzCheck(x.counts.nodeCount == y.counts.nodeCount, "same node count");
  for (int32_t i = 0; i < x.counts.nodeCount; ++i) {
    fuzzCheck(sameNode(x.counts.nodeTable[static_cast<size_t>(i)],
                       y.counts.nodeTable[static_cast<size_t>(i)]),
              "same node, in the same place");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  useFuzzZone();
  static InputFile input;
  static Capture capture;
  const uint8_t choice = data[0];
  const std::string& path = input.write(data + 1, size - 1);
  Reading alone;
  readWay(alone, kWays[0], choice, path, capture);
  for (size_t i = 1; i < std::size(kWays); ++i) {
    Reading other;
    readWay(other, kWays[i], choice, path, capture);
    checkSame(alone, other);
    releaseRunState(*other.run);
  }
  releaseRunState(*alone.run);
  return 0;
}
