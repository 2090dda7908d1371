/*
 * Gives the fuzz targets repeatable runs: a fixed zone, the input bytes behind a path that can be
 * opened, and settings derived from one byte. A target writes its input first, then passes the
 * returned path to configureLogRun. SpareTables carries the node tables from one run to the next,
 * so its allocate and release come in pairs around a reading.
 */
#include "fuzz_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config/config.h"

void useFuzzZone() {
  static bool done = false;
  if (done) return;
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  done = true;
}

InputFile::InputFile() {
  fd_ = memfd_create("krel-fuzz-input", 0);
  fuzzCheck(fd_ >= 0, "memfd_create");
  // Each open of this path starts at offset 0, whatever was read before.
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

const std::string& InputFile::write(const uint8_t* data, size_t size) {
  fuzzCheck(ftruncate(fd_, 0) == 0, "ftruncate");
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    fuzzCheck(n > 0, "pwrite");
    done += static_cast<size_t>(n);
  }
  return path_;
}

void SpareTables::allocate(FuzzRun& run) {
  // True on the first input, and whenever the last tables were not handed back by release.
  if (table_.size() != static_cast<size_t>(kNodeTableCapacity)) {
    allocateRunCounts(run.counts);
    return;
  }
  run.counts.nodeTable = std::move(table_);
  run.counts.nodeIndex.slots = std::move(index_);
  // Every slot -1, all bits set: one memset rather than a loop.
  std::memset(run.counts.nodeIndex.slots.data(), 0xFF,
              run.counts.nodeIndex.slots.size() * sizeof(int32_t));
}

void SpareTables::release(FuzzRun& run) {
  const int32_t used = std::clamp<int32_t>(run.counts.nodeCount, 0,
                                           static_cast<int32_t>(run.counts.nodeTable.size()));
  // Records are cleared here, but index slots only in allocate.
  for (int32_t i = 0; i < used; ++i) run.counts.nodeTable[static_cast<size_t>(i)] = NodeStats{};
  table_ = std::move(run.counts.nodeTable);
  index_ = std::move(run.counts.nodeIndex.slots);
  releaseRunState(run);
}

void configure(FuzzRun& run, const char* line) {
  char text[256];
  std::snprintf(text, sizeof text, "%s", line);
  fuzzCheck(interpretConfigLine(run.settings, run.messages, text), line);
}

// Choices repeat after 24. For example, 17 gives the window across midnight (17 % 3 = 2), CRASH
// (17 / 3 = 5, odd), STARTDAY 7 (17 / 6 = 2, even) and the autumn clock (17 / 12 = 1).
void configureLogRun(FuzzRun& run, uint8_t choice, const std::string& path) {
  static const char* const kWindows[] = {"WORKTIME CM", "WORKTIME 08:00-20:00",
                                         "WORKTIME 22:00-06:00"};
  run.settings.logPath = path;
  run.settings.statPath = "/dev/null";
  run.settings.templatePath = "/dev/null";
  configure(run, (choice / 6) % 2 ? "STARTDAY 30" : "STARTDAY 7");
  configure(run, "ENDDAY 0");
  configure(run, kWindows[choice % 3]);
  if ((choice / 3) % 2) configure(run, "CRASH 300");
}

Moment fuzzNowOf(uint8_t choice) { return (choice / 12) % 2 ? kFuzzAutumnNow : kFuzzNow; }

void fuzzCheck(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}
