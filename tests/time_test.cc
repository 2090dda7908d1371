#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "time/local_time.h"
#include "time/system_time.h"
#include "time/utc_offset.h"

namespace {

LocalDateTime local(int year, int month, int day, int hour, int minute, int second) {
  return LocalDateTime{year, month, day, hour, minute, second};
}

std::string text(const LocalDateTime& l) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", l.year, l.month, l.day,
                l.hour, l.minute, l.second);
  return buffer;
}

bool same(const LocalDateTime& a, const LocalDateTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

// The wall time `seconds` after `wall`, by calendar arithmetic alone.
LocalDateTime wallAfter(const LocalDateTime& wall, int seconds) {
  time_t t = static_cast<time_t>(utc(wall.year, wall.month, wall.day, wall.hour, wall.minute,
                                     wall.second)) + seconds;
  struct tm tm;
  gmtime_r(&t, &tm);
  return local(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// UTC offset of a moment by the C library.
long offsetOf(Moment m) {
  time_t t = m;
  struct tm tm;
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

// The moments of 2026 at which the offset changes.
std::vector<Moment> changesOf2026() {
  std::vector<Moment> changes;
  Moment from = utc(2026, 1, 1, 0, 0, 0), to = utc(2027, 1, 1, 0, 0, 0);
  for (Moment m = from; m < to; m += 3600) {
    if (offsetOf(m) == offsetOf(m + 3600)) continue;
    Moment low = m, high = m + 3600;  // offset(low) != offset(high)
    while (high - low > 1) {
      Moment mid = low + (high - low) / 2;
      (offsetOf(mid) == offsetOf(low) ? low : high) = mid;
    }
    changes.push_back(high);
  }
  return changes;
}

// Compares the cached conversions with the exact ones at moment m, both
// directions, and checks that the exact pair is consistent with libc.
void expectAgree(LocalClock& clock, Moment m) {
  LocalDateTime exact = toLocalTimeExact(m);
  LocalDateTime cached = toLocalTime(clock, m);
  if (!same(cached, exact)) FAIL() << "moment " << m << ": " << text(cached) << " " << text(exact);
  Moment back = fromLocalTimeExact(exact);
  Moment cachedBack = fromLocalTime(clock, exact);
  if (cachedBack != back) FAIL() << text(exact) << ": " << cachedBack << " " << back;
  // The exact inverse shows the same wall time and never lies before m.
  if (!same(toLocalTimeExact(back), exact) || back < m) FAIL() << text(exact) << ": " << back;
}

const char* const kZones[] = {"Europe/Berlin", "Australia/Sydney", "Asia/Kolkata",
                              "America/New_York", "Australia/Lord_Howe", "UTC", "",
                              "EST5EDT,M3.2.0,M11.1.0", "<+0530>-5:30"};

}  // namespace

TEST(LocalTime, CachedAgreesWithExactEveryMinuteOfAYear) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    LocalClock clock;
    for (Moment m = utc(2026, 1, 1, 0, 0, 0); m < utc(2027, 1, 1, 0, 0, 0); m += 60) {
      expectAgree(clock, m);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(LocalTime, CachedAgreesWithExactEverySecondAroundEachChange) {
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    std::vector<Moment> changes = changesOf2026();
    std::string name = zone;
    if (name == "Europe/Berlin" || name == "Australia/Sydney" || name == "America/New_York" ||
        name == "Australia/Lord_Howe" || name == "EST5EDT,M3.2.0,M11.1.0") {
      EXPECT_EQ(changes.size(), 2u);
    } else {
      EXPECT_EQ(changes.size(), 0u);
    }
    for (Moment change : changes) {
      LocalClock clock;
      for (Moment m = change - 3 * 3600; m < change + 3 * 3600; ++m) {
        expectAgree(clock, m);
        if (testing::Test::HasFatalFailure()) return;
      }
      // Every wall time of the changing night, cached and exact, and the
      // result never goes back as the wall time goes forward.
      LocalDateTime night = toLocalTimeExact(change - 3 * 3600);
      Moment previous = 0;
      for (int s = 0; s < 6 * 3600; ++s) {
        LocalDateTime l = wallAfter(night, s);
        Moment m = fromLocalTimeExact(l);
        ASSERT_EQ(fromLocalTime(clock, l), m) << text(l);
        ASSERT_GE(m, previous);
        previous = m;
      }
    }
  }
}

TEST(LocalTime, CachedAgreesWithExactInAnyOrder) {
  // Jumps back and forth over years, around midnights and to far moments:
  // the span of days the cache holds grows at either end, or starts again.
  std::mt19937 random(11);
  const Moment base = utc(2024, 6, 1, 0, 0, 0);
  for (const char* zone : kZones) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    LocalClock clock;
    Moment m = base;
    for (int i = 0; i < 20000; ++i) {
      switch (random() % 5) {
        case 0: m = base + random() % (3u * 366 * 86400); break;
        case 1: m += random() % 7200; break;
        case 2: m -= random() % 7200; break;
        case 3: m += 86400 * (random() % 3) - 86400; break;
        default: m = random(); break;
      }
      expectAgree(clock, m);
      if (testing::Test::HasFatalFailure()) return;
    }
    // Backwards through a year, so that the span grows at its start, then
    // on from its end into the next year.
    LocalClock twice;
    const Moment from = utc(2025, 12, 1, 0, 0, 0), to = utc(2027, 1, 1, 0, 0, 0);
    for (Moment at = to; at > from; at -= 600) {
      expectAgree(twice, at);
      if (testing::Test::HasFatalFailure()) return;
    }
    for (Moment at = to; at < to + 300 * 86400; at += 3600) {
      expectAgree(twice, at);
      if (testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(LocalTime, RepeatedTimeGivesLaterOccurrence) {
  struct Case {
    const char* zone;
    LocalDateTime wall;
    Moment expected;
  } cases[] = {
      {"Europe/Berlin", local(2026, 10, 25, 2, 30, 0), utc(2026, 10, 25, 1, 30, 0)},
      {"Europe/Berlin", local(2026, 10, 25, 2, 0, 0), utc(2026, 10, 25, 1, 0, 0)},
      {"Europe/Berlin", local(2026, 10, 25, 2, 59, 59), utc(2026, 10, 25, 1, 59, 59)},
      {"America/New_York", local(2026, 11, 1, 1, 30, 0), utc(2026, 11, 1, 6, 30, 0)},
      {"Australia/Sydney", local(2026, 4, 5, 2, 30, 0), utc(2026, 4, 4, 16, 30, 0)},
      {"Australia/Lord_Howe", local(2026, 4, 5, 1, 45, 0), utc(2026, 4, 4, 15, 15, 0)},
      {"EST5EDT,M3.2.0,M11.1.0", local(2026, 11, 1, 1, 30, 0), utc(2026, 11, 1, 6, 30, 0)},
      // Set back at 00:01 into the day before, which shows 23:01 to 00:00 twice.
      {"America/St_Johns", local(1987, 10, 24, 23, 30, 0), utc(1987, 10, 25, 3, 0, 0)},
      // Daylight saving all year but for one hour, set back and forward again
      // within a day: the hour shown twice is found though the offsets a day
      // before and after agree.
      {"EST5EDT,J1/0,J365/25", local(1970, 12, 31, 19, 0, 1), utc(1971, 1, 1, 0, 0, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + text(c.wall));
    ZoneScope scope(c.zone);
    EXPECT_EQ(fromLocalTimeExact(c.wall), c.expected);
    LocalClock fresh;
    EXPECT_EQ(fromLocalTime(fresh, c.wall), c.expected);
    // Also when the cache already holds the day, loaded from the first
    // occurrence.
    LocalClock loaded;
    toLocalTime(loaded, c.expected - 3600);
    EXPECT_EQ(fromLocalTime(loaded, c.wall), c.expected);
  }
}

TEST(LocalTime, SkippedTimeGivesTheMomentOfTheChange) {
  struct Case {
    const char* zone;
    LocalDateTime wall;
    Moment expected;
  } cases[] = {
      {"Europe/Berlin", local(2026, 3, 29, 2, 30, 0), utc(2026, 3, 29, 1, 0, 0)},
      {"Europe/Berlin", local(2026, 3, 29, 2, 0, 0), utc(2026, 3, 29, 1, 0, 0)},
      {"Europe/Berlin", local(2026, 3, 29, 3, 0, 0), utc(2026, 3, 29, 1, 0, 0)},
      {"Europe/Berlin", local(2026, 3, 29, 1, 59, 59), utc(2026, 3, 29, 0, 59, 59)},
      {"America/New_York", local(2026, 3, 8, 2, 30, 0), utc(2026, 3, 8, 7, 0, 0)},
      {"Australia/Sydney", local(2026, 10, 4, 2, 15, 0), utc(2026, 10, 3, 16, 0, 0)},
      {"Australia/Lord_Howe", local(2026, 10, 4, 2, 15, 0), utc(2026, 10, 3, 15, 30, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + text(c.wall));
    ZoneScope scope(c.zone);
    EXPECT_EQ(fromLocalTimeExact(c.wall), c.expected);
    LocalClock fresh;
    EXPECT_EQ(fromLocalTime(fresh, c.wall), c.expected);
    LocalClock loaded;
    toLocalTime(loaded, c.expected + 7200);
    EXPECT_EQ(fromLocalTime(loaded, c.wall), c.expected);
  }
}

TEST(LocalTime, SlotIndexOfLocalTime) {
  struct Case {
    const char* zone;
    Moment moment;
    int slotsPerHour;
    int slot;
  } cases[] = {
      {"UTC", utc(2026, 12, 21, 10, 20, 0), 2, 20},
      {"UTC", utc(2026, 12, 21, 10, 29, 59), 2, 20},
      {"UTC", utc(2026, 12, 21, 10, 30, 0), 2, 21},
      {"UTC", utc(2026, 12, 21, 23, 59, 59), 6, 143},
      {"UTC", utc(2026, 12, 21, 0, 0, 0), 5, 0},
      {"UTC", utc(2026, 12, 21, 7, 47, 0), 4, 31},
      {"UTC", utc(2026, 12, 21, 7, 36, 0), 5, 38},
      {"Asia/Kolkata", 0, 2, 11},                        // 05:30 local
      {"Asia/Kolkata", 0, 4, 22},
      {"Europe/Berlin", utc(2026, 7, 1, 22, 10, 0), 3, 0},  // 00:10 CEST
      {"Europe/Berlin", utc(2026, 1, 1, 22, 10, 0), 3, 69},  // 23:10 CET
  };
  for (const Case& c : cases) {
    ZoneScope scope(c.zone);
    LocalClock clock;
    EXPECT_EQ(slotIndex(clock, c.moment, c.slotsPerHour), c.slot)
        << c.zone << " " << c.moment << " " << c.slotsPerHour;
  }
}

TEST(LocalTime, MomentsClampToTheLogRange) {
  for (const char* zone : {"UTC", "Asia/Kolkata", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ZoneScope scope(zone);
    LocalClock clock;
    LocalDateTime first = toLocalTime(clock, 0);
    EXPECT_EQ(text(first), text(toLocalTimeExact(0)));
    EXPECT_EQ(fromLocalTime(clock, first), 0u);
    LocalDateTime before = first;
    before.second -= 1;
    EXPECT_EQ(fromLocalTime(clock, before), 0u);
    EXPECT_EQ(fromLocalTimeExact(before), 0u);
    LocalDateTime last = toLocalTime(clock, UINT32_MAX);
    EXPECT_EQ(text(last), text(toLocalTimeExact(UINT32_MAX)));
    EXPECT_EQ(fromLocalTime(clock, last), UINT32_MAX);
    LocalDateTime after = last;
    after.second += 1;
    EXPECT_EQ(fromLocalTime(clock, after), UINT32_MAX);
    EXPECT_EQ(fromLocalTimeExact(local(3000, 1, 1, 0, 0, 0)), UINT32_MAX);
    EXPECT_EQ(fromLocalTimeExact(local(1900, 1, 1, 0, 0, 0)), 0u);
  }
  ZoneScope scope("UTC");
  EXPECT_EQ(text(toLocalTimeExact(UINT32_MAX)), "2106-02-07 06:28:15");
}

TEST(LocalTime, FieldsOutOfRangeCarryOver) {
  ZoneScope scope("Europe/Berlin");
  LocalClock clock;
  toLocalTime(clock, utc(2026, 12, 21, 12, 0, 0));
  // Hour 24 of a cached date is the next day's midnight.
  EXPECT_EQ(fromLocalTime(clock, local(2026, 12, 21, 24, 0, 0)), utc(2026, 12, 21, 23, 0, 0));
  EXPECT_EQ(fromLocalTime(clock, local(2026, 13, 1, 0, 0, 0)), utc(2026, 12, 31, 23, 0, 0));
  EXPECT_EQ(fromLocalTime(clock, local(2026, 3, 0, 12, 0, 0)), utc(2026, 2, 28, 11, 0, 0));
  EXPECT_EQ(fromLocalTimeExact(local(2024, 2, 29, 12, 0, 0)), utc(2024, 2, 29, 11, 0, 0));
}

TEST(LocalTime, CacheHitAnswersWithoutTheLibrary) {
  // The cache is valid for the zone it was loaded under: a hit still gives
  // the old zone's answer, a miss the new one's.
  ZoneScope outer("UTC");
  LocalClock clock;
  Moment noon = utc(2026, 12, 21, 12, 0, 0);
  EXPECT_EQ(toLocalTime(clock, noon).hour, 12);
  ZoneScope inner("Asia/Kolkata");
  EXPECT_EQ(toLocalTime(clock, noon + 60).hour, 12);
  EXPECT_EQ(fromLocalTime(clock, local(2026, 12, 21, 12, 0, 0)), noon);
  EXPECT_EQ(toLocalTime(clock, noon + 86400).hour, 17);
}

// Moments from the last second of a 32-bit signed time_t to the last one of
// the log: on a 32-bit target they pass through the C library as 64-bit
// time_t (time/system_time.h), and every zone keeps its rules up to 2106.
TEST(LocalTime, MomentsPast2038UpTo2106) {
  const struct {
    const char* zone;
    Moment moment;
    const char* shown;
  } cases[] = {
      {"UTC", 2147483647u, "2038-01-19 03:14:07"},
      {"UTC", 2147483648u, "2038-01-19 03:14:08"},
      {"Europe/Berlin", 2147483648u, "2038-01-19 04:14:08"},
      {"America/New_York", 2147483648u, "2038-01-18 22:14:08"},
      {"UTC", 3000000000u, "2065-01-24 05:20:00"},
      {"America/New_York", 3000000000u, "2065-01-24 00:20:00"},
      // The spring change of 2040 and the autumn change of 2105 in Berlin.
      {"Europe/Berlin", 2216249999u, "2040-03-25 01:59:59"},
      {"Europe/Berlin", 2216250000u, "2040-03-25 03:00:00"},
      {"Europe/Berlin", 4285875599u, "2105-10-25 02:59:59"},
      {"Europe/Berlin", 4285875600u, "2105-10-25 02:00:00"},
      {"UTC", UINT32_MAX, "2106-02-07 06:28:15"},
      {"Europe/Berlin", UINT32_MAX, "2106-02-07 07:28:15"},
      {"America/New_York", UINT32_MAX, "2106-02-07 01:28:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.moment));
    ZoneScope scope(c.zone);
    LocalClock clock;
    EXPECT_EQ(text(toLocalTimeExact(c.moment)), c.shown);
    EXPECT_EQ(text(toLocalTime(clock, c.moment)), c.shown);
    EXPECT_EQ(toLocalTime(clock, c.moment - 3600).hour, toLocalTimeExact(c.moment - 3600).hour);
    // 02:59:59 of the autumn day is shown twice; the later one is meant.
    const Moment back = c.moment == 4285875599u ? c.moment + 3600 : c.moment;
    EXPECT_EQ(fromLocalTimeExact(toLocalTimeExact(c.moment)), back);
    LocalClock fresh;
    EXPECT_EQ(fromLocalTime(fresh, toLocalTimeExact(c.moment)), back);
  }
  // A time skipped in spring 2040 gives the moment of the change.
  ZoneScope scope("Europe/Berlin");
  EXPECT_EQ(fromLocalTimeExact(local(2040, 3, 25, 2, 30, 0)), 2216250000u);
}

TEST(UtcOffset, BothFormsOfAnOffset) {
  struct Case {
    int64_t offset;
    const char* extended;
    const char* basic;
  };
  const Case cases[] = {
      {0, "+00:00", "+0000"},
      {3600, "+01:00", "+0100"},
      {-5 * 3600, "-05:00", "-0500"},
      {5 * 3600 + 30 * 60, "+05:30", "+0530"},
      {-(3 * 3600 + 30 * 60), "-03:30", "-0330"},
      // A local mean time keeps its seconds only in the basic form.
      {9 * 60 + 21, "+00:09", "+000921"},
      {-1, "-00:00", "-000001"},
      {14 * 3600, "+14:00", "+1400"},
      // Hours beyond two digits are written whole.
      {100 * 3600 + 59, "+100:00", "+10000" "59"},
      {INT64_MIN, "-2562047788015215:30", "-256204778801521530" "08"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    char text[kUtcOffsetTextSize];
    EXPECT_EQ(std::string(text, utcOffsetText(c.offset, OffsetForm::kExtended, text)), c.extended);
    EXPECT_EQ(std::string(text, utcOffsetText(c.offset, OffsetForm::kBasic, text)), c.basic);
  }
  EXPECT_EQ(utcOffset(local(2026, 1, 1, 1, 0, 0), 1767225600), 3600);  // 2026-01-01 00:00 UTC
}

TEST(SystemTime, MomentsAndTheCLibraryTime) {
  for (Moment m : {0u, 2147483647u, 2147483648u, 3000000000u, UINT32_MAX}) {
    EXPECT_EQ(static_cast<int64_t>(cTimeOf(m)), int64_t{m});
    EXPECT_EQ(momentOfCTime(cTimeOf(m)), m);
  }
  const time_t last = cTimeOf(UINT32_MAX);
  struct tm tm;
  ASSERT_NE(gmtime_r(&last, &tm), nullptr);
  EXPECT_EQ(tm.tm_year + 1900, 2106);
  // Outside the log's range the moment is clamped.
  EXPECT_EQ(momentOfCTime(cTimeOf(-1)), 0u);
  EXPECT_EQ(momentOfCTime(cTimeOf(int64_t{UINT32_MAX} + 1)), UINT32_MAX);
  EXPECT_EQ(momentOfCTime(cTimeOf(INT64_MAX)), UINT32_MAX);
  // The system clock, read as a moment.
  const time_t before = std::time(nullptr);
  const Moment now = currentMoment();
  const time_t after = std::time(nullptr);
  EXPECT_LE(momentOfCTime(before), now);
  EXPECT_LE(now, momentOfCTime(after));
}
