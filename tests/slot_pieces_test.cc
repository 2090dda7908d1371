// Sessions split into slot pieces around the offset changes of zones with
// daylight saving, through the work window's clipping: every piece is
// checked against the slot boundaries that the C library shows, found by
// walking each second of the changing night with localtime_r.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "log/log_format.h"
#include "run/node_stats.h"
#include "run/run_state.h"
#include "stats/event_log.h"
#include "support/selecting.h"
#include "support/test_support.h"
#include "support/test_run.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

struct Window {
  const char* name;
  int startHour, endHour;
  bool wholeDay;
  int gridHours, slotsPerHour;
};

// A window for each slot size; two of them cross midnight.
const Window kWindows[] = {
    {"whole day", 0, 23, true, 24, 2},
    {"20:00-15:00", 20, 15, false, 19, 3},
    {"00:00-12:00", 0, 12, false, 12, 4},
    {"22:00-06:00", 22, 6, false, 8, 6},
};

// Local time of a moment by the C library, with its wall seconds (the
// local date and time counted as if it were UTC).
struct Shown {
  int64_t wall;
  int hour, minute, second;
};

Shown shownAt(int64_t t) {
  const time_t value = static_cast<time_t>(t);
  struct tm tm;
  localtime_r(&value, &tm);
  const int hour = tm.tm_hour, minute = tm.tm_min, second = tm.tm_sec;
  return {static_cast<int64_t>(timegm(&tm)), hour, minute, second};
}

int slotOf(const Shown& s, int slotsPerHour) {
  return s.hour * slotsPerHour + s.minute * slotsPerHour / 60;
}

// The moments of 2026 at which the zone's offset changes.
std::vector<Moment> changesOf2026() {
  auto offset = [](int64_t t) { return shownAt(t).wall - t; };
  std::vector<Moment> changes;
  for (int64_t m = utc(2026, 1, 1, 0, 0, 0); m < utc(2027, 1, 1, 0, 0, 0); m += 3600) {
    if (offset(m) == offset(m + 3600)) continue;
    int64_t low = m, high = m + 3600;
    while (high - low > 1) {
      const int64_t mid = low + (high - low) / 2;
      (offset(mid) == offset(low) ? low : high) = mid;
    }
    changes.push_back(static_cast<Moment>(high));
  }
  return changes;
}

// The moments in [from, to) at which a slot begins: the clock shows the
// first second of a slot, or it has just been set.
std::vector<Moment> slotBoundaries(int64_t from, int64_t to, int slotsPerHour) {
  std::vector<Moment> boundaries;
  const int slotMinutes = 60 / slotsPerHour;
  Shown before = shownAt(from - 1);
  for (int64_t t = from; t < to; ++t) {
    const Shown now = shownAt(t);
    if ((now.second == 0 && now.minute % slotMinutes == 0) || now.wall != before.wall + 1) {
      boundaries.push_back(static_cast<Moment>(t));
    }
    before = now;
  }
  return boundaries;
}

struct Booked {
  std::array<int64_t, kLineCells> series{};
  LineCells line;
  Booked() { line.fill(kBlank); }
};

// Books a piece as a node line shows it: full when it covers more than
// nine tenths of its slot, else the half of the slot it starts in.
void book(Booked& booked, int64_t start, int64_t piece, int slotsPerHour) {
  const Shown s = shownAt(start);
  const int slot = slotOf(s, slotsPerHour);
  const int slotMinutes = 60 / slotsPerHour;
  booked.series[static_cast<size_t>(slot)] += piece;
  uint8_t mark = 3600 / slotsPerHour - piece < 360 / slotsPerHour ? kFullBlock
                 : s.minute % slotMinutes < 30 / slotsPerHour     ? kLeftHalf
                                                                  : kRightHalf;
  uint8_t& cell = booked.line[static_cast<size_t>(slot)];
  if (cell != kBlank && cell != mark) mark = kFullBlock;
  cell = mark;
}

// What a session should book: a piece from each moment to the next slot
// boundary until the running start lies in the slot of the session's end,
// which takes all that is left.
Booked expectedPieces(const std::vector<Moment>& boundaries, int64_t start, int64_t duration,
                      int slotsPerHour) {
  Booked booked;
  const int endSlot = slotOf(shownAt(start + duration), slotsPerHour);
  for (;;) {
    if (slotOf(shownAt(start), slotsPerHour) == endSlot) {
      book(booked, start, duration, slotsPerHour);
      return booked;
    }
    const auto next = std::upper_bound(boundaries.begin(), boundaries.end(), start);
    EXPECT_NE(next, boundaries.end());
    if (next == boundaries.end()) return booked;
    const int64_t piece = *next - start;
    EXPECT_LE(piece, duration);
    book(booked, start, piece, slotsPerHour);
    start = *next;
    duration -= piece;
  }
}

void setWindow(TestRun& run, const Window& w) {
  run.settings.workWindow.span = w.wholeDay ? WindowSpan::kWholeDay : WindowSpan::kHours;
  run.settings.workWindow.start = {static_cast<uint8_t>(w.startHour), 0, 0};
  run.settings.workWindow.end = {static_cast<uint8_t>(w.endHour),
                                 static_cast<uint8_t>(w.wholeDay ? 59 : 0),
                                 static_cast<uint8_t>(w.wholeDay ? 59 : 0)};
  run.settings.timeGrid = {w.gridHours, w.slotsPerHour};
  run.settings.startDay = 4;
  run.settings.endDay = 0;
}

}  // namespace

TEST(SlotPieces, EndOnTheSlotBoundariesAroundEachOffsetChange) {
  for (const char* zone : {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe"}) {
    ZoneScope scope(zone);
    const std::vector<Moment> changes = changesOf2026();
    ASSERT_EQ(changes.size(), 2u) << zone;
    for (const Moment change : changes) {
      for (const Window& window : kWindows) {
        SCOPED_TRACE(std::string(zone) + " change at " + std::to_string(change) + ", " +
                     window.name);
        const int sph = window.slotsPerHour;
        const std::vector<Moment> boundaries =
            slotBoundaries(int64_t{change} - 4 * 3600, int64_t{change} + 3 * 3600, sph);
        TestRun run;
        allocateRunCounts(run.counts);
        setWindow(run, window);
        // Today is the day after the change; the period begins days before.
        computePeriod(run.settings, run.clock, change + 30 * 3600);
        uint16_t net = 0;
        for (size_t i = 1; i + 1 < boundaries.size(); ++i) {
          const int64_t prev = boundaries[i - 1], b = boundaries[i], next = boundaries[i + 1];
          if (b < int64_t{change} - 5400 || b > int64_t{change} + 5400) continue;
          // From the slot's start, from its last second and from within it;
          // to the boundary, a second past it and into the slot after next.
          for (const int64_t start : {prev, b - 1, prev + (b - prev) / 2 + 7}) {
            for (const int64_t end : {b, b + 1, next + 13}) {
              const uint32_t duration = static_cast<uint32_t>(end - start);
              SessionInfo info;
              info.zone = 1;
              info.net = ++net;
              info.duration = duration;
              const BusySeries before = run.counts.busySlotSeconds[kBusyIncoming];
              selectRecord(run, Incoming, static_cast<Moment>(start), duration, &info);
              ASSERT_EQ(run.counts.nodeCount, net);
              const NodeStats& record = run.counts.nodeTable[net - 1u];
              ASSERT_EQ(record.inElapsed, static_cast<int32_t>(duration)) << "clipped";
              const Booked want = expectedPieces(boundaries, start, duration, sph);
              for (int slot = 0; slot < kLineCells; ++slot) {
                const size_t s = static_cast<size_t>(slot);
                ASSERT_EQ(run.counts.busySlotSeconds[kBusyIncoming][s] - before[s], want.series[s])
                    << "from " << start << " for " << duration << " s, slot " << slot;
                ASSERT_EQ((*record.line)[s], want.line[s])
                    << "from " << start << " for " << duration << " s, cell " << slot;
              }
            }
          }
        }
        EXPECT_GT(net, 6 * 9);
        releaseRunState(run);
      }
    }
  }
}
