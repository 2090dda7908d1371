// The page's history section drawn from HistoryView values: the change
// against the period before, the exact figures in their formats, what the
// section draws at most of a long history, and its words when it has
// nothing to show.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "page/html_sections.h"
#include "support/history_fixture.h"
#include "support/test_support.h"

namespace {

// Renders the history section into a string and compares it with exact pieces of HTML. One helper
// yields a lone percentage, the other a whole section drawn by a clock in a named time zone. The
// tests build a HistoryView, often by altering smallHistory(), and where it matters they narrow
// the output to one table or chart before they search or count in it. The view's totals arrive
// ready made, so a change to that shared history means changing the expected strings of several
// tests along with it.
std::string change(uint64_t current, uint64_t previous) {
  std::string out;
  appendHistoryChange(out, current, previous);
  return out;
}

// The scope is built before the clock and destroyed after it, so the clock is created and used
// wholly under `zone`. Expected times such as 09:26 (UTC+01:00) depend on that order and not on
// the machine's own zone.
std::string history(const HistoryView& view, const std::string& zone = "Europe/Berlin") {
  ZoneScope scope(zone);
  LocalClock clock;
  std::string out;
  appendHistory(out, view, clock);
  return out;
}

size_t countOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search resumes one character past the last hit, so overlapping matches count too: "aa" is
  // found three times in "aaaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The text between the first `from` and the next `to` after it.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
  const size_t start = text.find(from);
  // The result starts with `from` itself and stops before `to`. A missing `from` gives an empty
  // text, in which a check that something is absent would pass unnoticed, so such checks need a
  // partner that must find something.
  if (start == std::string::npos) return "";
  const size_t end = text.find(to, start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A small history: three stored days with one missing between them, two
// months, two nodes.
HistoryView smallHistory() {
  // The lists agree with one another. December's two days add up to month 202612 and to the
  // current period: 0 + 1 and 2 + 1 sessions, 0 + 300 bytes received, 2,500 + 0 sent and 59 + 0
  // seconds.
  HistoryView view;
  view.worktime = "08:00-20:00";
  view.zone = "Europe/Berlin";
  // After the date come two session counts, sessions in first, then bytes received, bytes sent and
  // seconds on line. The 5,000,000,000 bytes do not fit in 32 bits, so a narrower field or sum on
  // the way to the page would show.
  view.days = {{20261130, 3, 1, 5'000'000'000, 1'000, 3'661},
               {20261201, 0, 2, 0, 2'500, 59},
               {20261203, 1, 1, 300, 0, 0}};
  view.months = {{202611, 1, 3, 1, 5'000'000'000, 1'000, 3'661, 2},
                 {202612, 2, 1, 3, 300, 2'500, 59, 1}};
  view.current = {20261201, 20261203, 2, 1, 3, 300, 2'500, 59, 7, 1};
  view.previous = {20261128, 20261130, 1, 3, 1, 5'000'000'000, 1'000, 3'661, 0, 2};
  // The second node has markup in its address and 0 as its last contact, which brings out the
  // escaping and the dash in the nodes' table.
  view.busiest = {{"2:5020/10.0", 4, 5'000'000'000, 1'000, 3'661, 1796200000},
                  {"<b>&\"", 1, 300, 0, 0, 0}};
  return view;
}

}  // namespace

// The percentage is the difference divided by the previous value, rounded to one decimal, with
// ".0" dropped and no sign on zero. A previous value of 0 has no percentage: it gives a dash when
// both are 0 and "new" otherwise.
TEST(HtmlHistory, TheChangeIsInPercentOfThePeriodBeforeAndNeverDividesByZero) {
  struct Case {
    uint64_t current, previous;
    const char* text;
  };
  // The extremes guard the arithmetic. Multiplying UINT64_MAX by 100 would overflow 64 bits, and a
  // falling value would wrap if subtracted unsigned. Figures are written out up to 10,000,000
  // against 1, which is +999999900%; one more reaches a billion percent and takes the worded
  // bound.
  const Case cases[] = {
      {0, 0, "\xE2\x80\x94"},
      {5, 0, "new"},
      {UINT64_MAX, 0, "new"},
      {100, 100, "0%"},
      {125, 100, "+25%"},
      {75, 100, "-25%"},
      {0, 100, "-100%"},
      {1, 3, "-66.7%"},
      {2, 3, "-33.3%"},
      {1'001, 1'000, "+0.1%"},
      {40'001, 40'000, "0%"},        // +0.0025%
      {39'999, 40'000, "0%"},        // -0.0025%
      {2'001, 2'000, "+0.1%"},       // +0.05%, a half away from zero
      {300, 1, "+29900%"},
      {10'000'000, 1, "+999999900%"},
      {10'000'001, 1, "over +1000000000%"},
      {UINT64_MAX, 1, "over +1000000000%"},
      {UINT64_MAX, UINT64_MAX, "0%"},
      {1ull << 40, 1ull << 39, "+100%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(change(c.current, c.previous), c.text) << c.current << " against " << c.previous;
  }
}

TEST(HtmlHistory, TheComparisonHoldsBothRangesExactWithTheChange) {
  const std::string out = history(smallHistory());
  // The tables of months and nodes have cells of the same form, so the rows are looked for in this
  // table alone.
  const std::string table = between(out, "<table id=\"history-change\">", "</table>");
  EXPECT_NE(table.find("<th scope=\"col\">This period<small class=\"def\"><time datetime="
                       "\"2026-12-01\">2026-12-01</time> to <time datetime=\"2026-12-03\">"
                       "2026-12-03</time></small></th><th scope=\"col\">The period before"
                       "<small class=\"def\"><time datetime=\"2026-11-28\">2026-11-28</time> to "
                       "<time datetime=\"2026-11-30\">2026-11-30</time></small></th>"),
            std::string::npos)
      << table;
  // The data-value attribute carries the exact number while the cell shows it in units of 1,000.
  // Received falls from 5,000,000,000 to 300, which is -99.999994% and rounds to -100% although
  // something was received. Time on line is (59 - 3661) / 3661, or -98.4%.
  const char* const rows[] = {
      "<tr><th scope=\"row\">Work windows stored</th><td data-value=\"2\">2</td>"
      "<td data-value=\"1\">1</td><td>+100%</td></tr>",
      "<tr><th scope=\"row\">Sessions in</th><td data-value=\"1\">1</td>"
      "<td data-value=\"3\">3</td><td>-66.7%</td></tr>",
      "<tr><th scope=\"row\">Received</th><td data-value=\"300\">300 B</td>"
      "<td data-value=\"5000000000\">5.0 GB</td><td>-100%</td></tr>",
      "<tr><th scope=\"row\">Sent</th><td data-value=\"2500\">2.5 kB</td>"
      "<td data-value=\"1000\">1.0 kB</td><td>+150%</td></tr>",
      "<tr><th scope=\"row\">Time on line</th><td data-value=\"59\">00:00:59</td>"
      "<td data-value=\"3661\">01:01:01</td><td>-98.4%</td></tr>",
      "<tr><th scope=\"row\">Numbers dialled</th><td data-value=\"7\">7</td>"
      "<td data-value=\"0\">0</td><td>new</td></tr>",
      "<tr><th scope=\"row\">Nodes seen</th><td data-value=\"1\">1</td>"
      "<td data-value=\"2\">2</td><td>-50%</td></tr>",
  };
  for (const char* row : rows) {
    EXPECT_NE(table.find(row), std::string::npos) << row << "\n" << table;
  }
  // One stored window in the previous period is enough to keep this note away.
  EXPECT_EQ(out.find("The history holds no work window of the period before."), std::string::npos);
}

TEST(HtmlHistory, TheDaysMonthsAndNodesAreDrawnFromTheView) {
  const std::string out = history(smallHistory());
  EXPECT_NE(out.find("<p>The work windows that krel-log history stored, for the work window "
                     "08:00-20:00 in the zone Europe/Berlin."),
            std::string::npos);
  // The days on the chart of days, the missing one said.
  EXPECT_NE(out.find("<p>The last 3 work windows stored, from <time datetime=\"2026-11-30\">"
                     "2026-11-30</time> to <time datetime=\"2026-12-03\">2026-12-03</time>, by "
                     "the day each begins on"),
            std::string::npos);
  // November 30 to December 3 spans four calendar days and three are stored, which leaves one.
  EXPECT_NE(out.find(" 1 day between them has no stored window and no bar.</p>"),
            std::string::npos);
  const std::string chart = between(out, "<svg id=\"history-chart\"", "</svg>");
  // Three stored days times three measures, traffic, sessions and time on line, make nine bars. A
  // day whose measure is zero, like the time on line of December 3, still has its bar; December 2
  // has none.
  EXPECT_EQ(countOf(chart, "<rect "), 9u);
  EXPECT_NE(chart.find("<title>2026-11-30: 5.0 GB of traffic</title>"), std::string::npos);
  EXPECT_NE(chart.find("<title>2026-12-01: 2 sessions</title>"), std::string::npos);
  EXPECT_NE(chart.find("<title>2026-11-30: 01:01:01 on line</title>"), std::string::npos);
  // The two session counts are added for this table, 1 + 1 = 2, as are the bytes of both
  // directions, 300 + 0.
  EXPECT_NE(out.find("<tr><th scope=\"row\"><time datetime=\"2026-12-03\">2026-12-03</time></th>"
                     "<td>2</td><td>300 B</td><td>00:00:00</td></tr>"),
            std::string::npos);
  EXPECT_NE(out.find("id=\"history-day-table\""), std::string::npos);
  // The months, each figure exact.
  EXPECT_NE(out.find("<p>Every month stored: "), std::string::npos);
  EXPECT_NE(out.find("<tr><th scope=\"row\"><time datetime=\"2026-11\">2026-11</time></th>"
                     "<td data-value=\"1\">1</td><td data-value=\"3\">3</td>"
                     "<td data-value=\"1\">1</td><td data-value=\"5000000000\">5.0 GB</td>"
                     "<td data-value=\"1000\">1.0 kB</td><td data-value=\"3661\">01:01:01</td>"
                     "<td data-value=\"2\">2</td></tr>"),
            std::string::npos);
  // The nodes: the address as text, the last contact in local time.
  EXPECT_NE(out.find("<tr><th scope=\"row\">2:5020/10.0</th><td data-value=\"4\">4</td>"
                     "<td data-value=\"5000000000\">5.0 GB</td><td data-value=\"1000\">1.0 kB</td>"
                     "<td data-value=\"3661\">01:01:01</td><td><time datetime="
                     "\"2026-12-02T09:26:40+01:00\">2026-12-02 09:26</time> (UTC+01:00)</td></tr>"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("<tr><th scope=\"row\">&lt;b&gt;&amp;&quot;</th>"), std::string::npos);
  EXPECT_NE(out.find("<td data-value=\"0\">00:00:00</td><td>\xE2\x80\x94</td></tr>"),
            std::string::npos);
  // The address must be escaped wherever it is drawn, so the whole output is searched and not just
  // its table cell.
  EXPECT_EQ(out.find("<b>"), std::string::npos);
}

TEST(HtmlHistory, TheWholeDayAndTheSystemZoneAreSaidInWords) {
  HistoryView view = smallHistory();
  view.worktime = "CM";
  view.zone = "";
  EXPECT_NE(history(view).find("stored, for the whole day in the system's zone."),
            std::string::npos);
  // Both settings are free text that goes into the sentence, so markup in them has to come out as
  // characters.
  view.worktime = "<i>";
  view.zone = "Zone&";
  EXPECT_NE(history(view).find("stored, for the work window &lt;i&gt; in the zone Zone&amp;."),
            std::string::npos);
}

TEST(HtmlHistory, AnEmptyHistoryIsSaidInWords) {
  HistoryView view;
  view.worktime = "CM";
  // Just the two dates are given. The other members keep their defaults, and the zero cells and
  // the dash expected below rest on that.
  view.current = {20261215, 20261221};
  view.previous = {20261208, 20261214};
  const std::string out = history(view);
  for (const char* words :
       {"<p class=\"note\">The history holds no work window of the period before.</p>",
        "<h3>Day by day</h3><p>The history holds no work window up to the period's end.</p>",
        "<h3>By month</h3><p>The history holds no month.</p>",
        "<h3>Busiest nodes of the period</h3><p>No node had a session in the period.</p>"}) {
    EXPECT_NE(out.find(words), std::string::npos) << words;
  }
  EXPECT_EQ(out.find("<svg"), std::string::npos);
  EXPECT_NE(out.find("<tr><th scope=\"row\">Sessions in</th><td data-value=\"0\">0</td>"
                     "<td data-value=\"0\">0</td><td>\xE2\x80\x94</td></tr>"),
            std::string::npos);
}

TEST(HtmlHistory, StoredDaysWithoutSessionsAreANoteAndTheTable) {
  HistoryView view = smallHistory();
  // Assigning from the date alone resets the day's other figures. The months and both periods keep
  // theirs, so what changes on the page comes from the days.
  for (HistoryDay& day : view.days) day = {day.date};
  const std::string out = history(view);
  EXPECT_NE(out.find("<p class=\"note\">No session in the stored days.</p><details>"),
            std::string::npos);
  // The bare id is searched for, so a leftover reference to the missing chart would fail as well
  // as the chart itself.
  EXPECT_EQ(out.find("history-chart"), std::string::npos);
}

// Ten years of 300 nodes: the last 400 days, the last 120 months and the
// first 50 nodes, in at most 1 MB.
TEST(HtmlHistory, TenYearsOf300NodesAddAtMostAMegabyte) {
  HistoryView view = tenYearHistory();
  for (int m = 0; m < 10; ++m) view.months.insert(view.months.begin(), {201603 - m, 30});
  const std::string out = history(view);
  // The limit is a decimal megabyte, and it covers the section's markup as well as its figures.
  EXPECT_LE(out.size(), 1'000'000u);
  const std::string chart = between(out, "<svg id=\"history-chart\"", "</svg>");
  EXPECT_EQ(countOf(chart, "<rect "), 3 * 400u);
  // The dates begin clear of the measures' names: the 26th day's, 36 units
  // in, then every 50th (dateLabels).
  EXPECT_NE(chart.find("<g class=\"label hours\"><text x=\"209\" y=\"194\">"),
            std::string::npos);
  // Labels on days 26, 76 and so on up to 376 make (376 - 26) / 50 + 1 = 8.
  EXPECT_EQ(countOf(chart, "<text x="), 8u);
  // One heading row and 400 days. The pattern matches row tags without attributes, so giving a row
  // a class would change this count.
  EXPECT_EQ(countOf(between(out, "id=\"history-day-table\"", "</table>"), "<tr>"), 401u);
  EXPECT_NE(out.find("<p>The last 400 work windows stored, from <time datetime=\"2025-11-08\">"),
            std::string::npos);
  EXPECT_NE(out.find("to <time datetime=\"2026-12-21\">2026-12-21</time>"), std::string::npos);
  // November 8, 2025 to December 21, 2026 is 409 days counting both ends, less the 400 stored.
  EXPECT_NE(out.find(" 9 days between them have no stored window and no bar.</p>"),
            std::string::npos);
  EXPECT_NE(out.find("<p>The last 120 of the 130 months stored: "), std::string::npos);
  const std::string months = between(out, "id=\"history-months\"", "</table>");
  EXPECT_EQ(countOf(months, "<tr>"), 121u);
  // January 2017 to December 2026 is exactly 120 months, so the cut drops the oldest entries and
  // keeps the end of the list.
  EXPECT_NE(months.find(">2017-01</time>"), std::string::npos);
  EXPECT_EQ(months.find(">2016-12</time>"), std::string::npos);
  const std::string nodes = between(out, "id=\"history-nodes\"", "</table>");
  EXPECT_EQ(countOf(nodes, "<tr>"), 51u);
  // One node inside the limit and the next one outside it pin the cut to the order of the view's
  // list, which the row count alone would not.
  EXPECT_NE(nodes.find(">2:5020/1049.0<"), std::string::npos);
  EXPECT_EQ(nodes.find(">2:5020/1050.0<"), std::string::npos);
  EXPECT_NE(out.find("<p>The 50 nodes with the most sessions"), std::string::npos);
}
