// The dates under the page's chart of days: which days are labelled for a
// week, a month, a quarter and the history's 400 days, and that the chart
// writes those and no other.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "page/html_sections.h"

namespace {

// `days` days in months of 28 days (only the labels' texts matter
// here), each with one session.
std::vector<PageDay> someDays(int32_t days) {
  std::vector<PageDay> rows(static_cast<size_t>(days));
  for (int32_t d = 0; d < days; ++d) {
    PageDay& row = rows[static_cast<size_t>(d)];
    std::snprintf(row.date, sizeof row.date, "2026-%02d-%02d", d / 28 % 100, d % 28 + 1);
    std::snprintf(row.start, sizeof row.start, "%s", row.date);
    row.values[0] = 1;
  }
  return rows;
}

// The dates the chart writes under its bars.
std::vector<std::string> writtenDates(int32_t days) {
  std::string out;
  appendDayChart(out, someDays(days), {"c", "t", "Table", "Chart", "None"});
  const size_t from = out.find("<g class=\"label hours\">");
  const std::string axis = out.substr(from, out.find("</g>", from) - from);
  std::vector<std::string> dates;
  // Each ">MM-DD</text>" of the axis.
  for (size_t end = axis.find("</text>"); end != std::string::npos;
       end = axis.find("</text>", end + 1)) {
    if (end < 6 || axis[end - 6] != '>') continue;
    const std::string date = axis.substr(end - 5, 5);
    const bool digits = std::isdigit(static_cast<unsigned char>(date[0])) &&
                        std::isdigit(static_cast<unsigned char>(date[1])) && date[2] == '-' &&
                        std::isdigit(static_cast<unsigned char>(date[3])) &&
                        std::isdigit(static_cast<unsigned char>(date[4]));
    if (digits) dates.push_back(date);
  }
  return dates;
}

TEST(HtmlDayChart, EachDateIsWrittenOnlyWhereItHasRoom) {
  struct Case {
    int32_t days, first, last, every;
  };
  const Case cases[] = {
      {1, 0, 0, 1},       {7, 0, 6, 1},      {8, 0, 7, 1},    {9, 1, 7, 2},
      {12, 1, 9, 2},     {30, 2, 26, 4},    {90, 6, 78, 12}, {400, 25, 375, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.days);
    const DateLabels labels = dateLabels(c.days);
    EXPECT_EQ(labels.first, c.first);
    EXPECT_EQ(labels.last, c.last);
    EXPECT_EQ(labels.every, c.every);
    const std::vector<PageDay> rows = someDays(c.days);
    std::vector<std::string> expected;
    for (int32_t d = c.first; d <= c.last; d += c.every) {
      expected.push_back(std::string(rows[static_cast<size_t>(d)].date).substr(5));
    }
    EXPECT_EQ(writtenDates(c.days), expected);
  }
}

TEST(HtmlDayChart, NoDayNoDate) {
  const DateLabels labels = dateLabels(0);
  EXPECT_LT(labels.last, labels.first);
}

}  // namespace
