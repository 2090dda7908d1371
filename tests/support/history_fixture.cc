/*
 * Builds a fixed, wholly computed ten-year history ending on 2026-12-21, so that each call gives
 * the same values. Days and months are appended oldest first, nodes by falling traffic. The totals
 * of the two periods are literals, not sums of the generated days, so changing a formula does not
 * change them.
 */
#include "support/history_fixture.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace {

// Packs the date into decimal digits, so 21 December 2026 becomes 20261221 and numeric order is
// date order.
int32_t dateOf(std::chrono::sys_days day) {
  const std::chrono::year_month_day ymd(day);
  return static_cast<int>(ymd.year()) * 10000 + static_cast<int>(unsigned(ymd.month())) * 100 +
         static_cast<int>(unsigned(ymd.day()));
}

}  // namespace

HistoryView tenYearHistory() {
  using namespace std::chrono;
  HistoryView view;
  view.worktime = "08:00-20:00";
  view.zone = "Europe/Berlin";
  const sys_days last = sys_days(2026y / December / 21);
  for (int back = 3649; back >= 0; --back) {
    // Leaves a gap every 50 days, 73 in all. The latest, back = 7, is 2026-12-14, which is why the
    // previous period below has 6 and not 7.
    if (back % 50 == 7) continue;
    HistoryDay day;
    day.date = dateOf(last - days(back));
    day.sessionsIn = 900 + static_cast<uint64_t>(back % 97);
    day.sessionsOut = 300 + static_cast<uint64_t>(back % 31);
    day.received = 4'000'000'000 + static_cast<uint64_t>(back) * 1'234'567;
    day.sent = 1'500'000'000 + static_cast<uint64_t>(back) * 765'432;
    day.onlineSeconds = 80'000 + static_cast<uint64_t>(back % 7) * 977;
    view.days.push_back(day);
  }
  for (int m = 0; m < 120; ++m) {
    HistoryMonth month;
    // m = 0 gives 201701 and m = 119 gives 202612.
    month.month = (2017 + m / 12) * 100 + m % 12 + 1;
    month.days = 30;
    month.sessionsIn = 27'000 + static_cast<uint64_t>(m);
    month.sessionsOut = 9'000 + static_cast<uint64_t>(m);
    month.received = 120'000'000'000 + static_cast<uint64_t>(m) * 999'999'937;
    month.sent = 45'000'000'000 + static_cast<uint64_t>(m) * 123'456'789;
    month.onlineSeconds = 2'400'000 + static_cast<uint64_t>(m) * 61;
    month.nodes = 300;
    view.months.push_back(month);
  }
  view.current = {20261215, 20261221, 7, 8'400, 2'100, 28'500'000'000, 10'600'000'000,
                  560'000, 12'345, 300};
  view.previous = {20261208, 20261214, 6, 7'000, 2'100, 30'000'000'000, 0, 540'000, 12'345, 290};
  for (int n = 0; n < 300; ++n) {
    HistoryNode node;
    node.address = "2:5020/" + std::to_string(1000 + n) + ".0";
    // The unsigned subtractions here stay above zero up to n = 299, where sessions is 301 and
    // onlineSeconds 90,900; many more nodes would wrap them.
    node.sessions = 600 - static_cast<uint64_t>(n);
    node.received = 5'000'000'000 - static_cast<uint64_t>(n) * 7'000'000;
    node.sent = 2'000'000'000 - static_cast<uint64_t>(n) * 3'000'000;
    node.onlineSeconds = 360'000 - static_cast<uint64_t>(n) * 900;
    node.lastContact = 1797840000 + n * 97;  // 2026-12-21 from 08:00 UTC
    view.busiest.push_back(node);
  }
  return view;
}
