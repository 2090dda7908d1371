// Settings read from the configuration file, the daily work window and the
// graph geometry derived from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Mark of a number setting whose keyword has not been read yet.
constexpr int32_t notGiven = -99;

struct Settings {
  std::optional<std::string> logPath;       // LOGFILE
  std::optional<std::string> statPath;      // STATFILE
  std::optional<std::string> templatePath;  // TEMPLATE
  int32_t crashSeconds = notGiven;          // CRASH; negative turns marks off
  int32_t tzHours = notGiven;               // TZ; shifts letter-form WORKTIME
  int32_t startDay = notGiven;              // STARTDAY, days back from today
  int32_t endDay = notGiven;                // ENDDAY, days back from today
};

struct TimeOfDay {
  uint8_t hour = 99;
  uint8_t minute = 99;
  uint8_t second = 99;
};

// What WORKTIME gave: nothing yet, a window of hours, or the whole day (CM).
enum class WindowSpan : uint8_t { kNotGiven, kHours, kWholeDay };

struct WorkWindow {
  WindowSpan span = WindowSpan::kNotGiven;
  TimeOfDay start;
  TimeOfDay end;  // may be earlier than start: the window crosses midnight
};

// A window whose start hour is not less than its end hour crosses midnight,
// whatever the minutes; the whole day (00:00:00 to 23:59:59) does not.
inline bool crossesMidnight(const WorkWindow& window) { return window.start.hour >= window.end.hour; }

struct TimeGrid {
  int32_t gridHours = 24;    // 1..25 hours shown from the hour of start
  int32_t slotsPerHour = 2;  // 2..6 columns per hour
};
