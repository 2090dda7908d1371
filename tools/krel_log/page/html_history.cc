// The page's section of the station's history (id="history"): the period
// beside the one before it, the stored days on the chart of days, the
// months, and the period's busiest nodes with their last contact.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "history/history_view.h"
#include "page/html_sections.h"
#include "report/figures.h"
#include "text/html_text.h"

namespace {

// "2026-12-16" of year * 10000 + month * 100 + day, "2026-12" of year *
// 100 + month.
void appendTwoDigits(std::string& out, int32_t value) {
  // The tens, then the ones, so 7 gives "07". Only the last two digits of a value are kept, hence
  // the callers reduce theirs with % 100 first.
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// 20261216 / 10000 is the year 2026, 20261216 / 100 % 100 the month 12, and 20261216 % 100 the day
// 16. Only month and day are padded with a zero.
void appendDateText(std::string& out, int32_t date) {
  appendInt(out, date / 10000);
  out += '-';
  appendTwoDigits(out, date / 100 % 100);
  out += '-';
  appendTwoDigits(out, date % 100);
}

// Months have no day part, so the year is two digits further right than in a date: 202612 / 100 is
// 2026 and 202612 % 100 is 12.
void appendMonthText(std::string& out, int32_t month) {
  appendInt(out, month / 100);
  out += '-';
  appendTwoDigits(out, month % 100);
}

void appendDateElement(std::string& out, int32_t date) {
  out += "<time datetime=\"";
  appendDateText(out, date);
  out += "\">";
  appendDateText(out, date);
  out += "</time>";
}

// The calendar days from one date to the other, both counted.
int64_t calendarDays(int32_t from, int32_t to) {
  using namespace std::chrono;
  // The packed numbers cannot be subtracted as they are: from 20261230 to 20270102 they differ by
  // 8872. As sys_days they are 3 days apart, month lengths and leap years included.
  auto day = [](int32_t date) {
    return sys_days(year_month_day(year(date / 10000),
                                   month(static_cast<unsigned>(date / 100 % 100)),
                                   std::chrono::day(static_cast<unsigned>(date % 100))));
  };
  // The 1 counts the first day too, so a date to itself gives 1, and 20261230 to 20270102 gives 4.
  return (day(to) - day(from)).count() + 1;
}

// Takes the unsigned counters of the history and casts them to the signed type that appendFigure
// reads. data-value holds the plain number, whatever text the format makes of it.
void appendCell(std::string& out, uint64_t value, Format format) {
  out += "<td data-value=\"";
  appendInt(out, static_cast<int64_t>(value));
  out += "\">";
  appendFigure(out, static_cast<int64_t>(value), format);
  out += "</td>";
}

// The headline figures of a range, each with its name and format, in the
// order the comparison lists them.
struct Headline {
  const char* name;
  // A pointer to the member, not a value, so that one entry reads the same figure from both the
  // current and the previous range. It can only name members of type uint64_t.
  uint64_t HistoryFigures::*value;
  Format format;
};

// The stored windows and the nodes are read through functions instead of kHeadlines, since their
// rows stand before and after those of the list.
uint64_t windowsOf(const HistoryFigures& f) { return static_cast<uint64_t>(f.days); }
uint64_t nodesOf(const HistoryFigures& f) { return f.nodes; }

// A new entry here becomes a new row of the comparison, in this order, with no other change; its
// name goes into the page unescaped.
constexpr Headline kHeadlines[] = {
    {"Sessions in", &HistoryFigures::sessionsIn, Format::kInt},
    {"Sessions out", &HistoryFigures::sessionsOut, Format::kInt},
    {"Received", &HistoryFigures::received, Format::kSize},
    {"Sent", &HistoryFigures::sent, Format::kSize},
    {"Time on line", &HistoryFigures::onlineSeconds, Format::kTime},
    {"Numbers dialled", &HistoryFigures::dials, Format::kInt},
};

// Both values share one format, and the change is worked out from the raw numbers, not from their
// text.
void appendComparisonRow(std::string& out, const char* name, uint64_t current, uint64_t previous,
                         Format format) {
  out += "<tr><th scope=\"row\">";
  out += name;
  out += "</th>";
  appendCell(out, current, format);
  appendCell(out, previous, format);
  out += "<td>";
  appendHistoryChange(out, current, previous);
  out += "</td></tr>";
}

void appendRange(std::string& out, const HistoryFigures& range) {
  appendDateElement(out, range.fromDate);
  out += " to ";
  appendDateElement(out, range.toDate);
}

// The table is written even when the period before has no stored window; the note is then added
// above it. Each figure that is 0 there shows "new" or a dash as its change, by the rule in
// appendHistoryChange.
void appendComparison(std::string& out, const HistoryView& view) {
  out += "<h3>The period and the one before</h3><p>The period's figures beside those of as "
         "many days just before it. The change is in percent of the period before: "
         "\xE2\x80\x9Cnew\xE2\x80\x9D where that one's figure is 0 and this one's is not, "
         "\xE2\x80\x9C\xE2\x80\x94\xE2\x80\x9D where both are 0.</p>";
  if (view.previous.days == 0) {
    out += "<p class=\"note\">The history holds no work window of the period before.</p>";
  }
  out += "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"The period and "
         "the one before\"><table id=\"history-change\"><caption class=\"sr\">The period's "
         "figures and those of the period before</caption><thead><tr><td></td>"
         "<th scope=\"col\">This period<small class=\"def\">";
  appendRange(out, view.current);
  out += "</small></th><th scope=\"col\">The period before<small class=\"def\">";
  appendRange(out, view.previous);
  out += "</small></th><th scope=\"col\">Change</th></tr></thead><tbody>";
  appendComparisonRow(out, "Work windows stored", windowsOf(view.current),
                      windowsOf(view.previous), Format::kInt);
  for (const Headline& headline : kHeadlines) {
    // The member pointer is applied to each range in turn, which keeps the two cells of a row on
    // the same figure.
    appendComparisonRow(out, headline.name, view.current.*headline.value,
                        view.previous.*headline.value, headline.format);
  }
  appendComparisonRow(out, "Nodes seen", nodesOf(view.current), nodesOf(view.previous),
                      Format::kInt);
  out += "</tbody></table></div>";
}

// Relies on view.days being in date order: the end of the list is taken as the latest days, and
// the first and last entries shown give the dates of the text.
void appendStoredDays(std::string& out, const HistoryView& view) {
  out += "<h3>Day by day</h3>";
  if (view.days.empty()) {
    out += "<p>The history holds no work window up to the period's end.</p>";
    return;
  }
  // The sizes are unsigned, so the test comes before the subtraction, which would wrap around for
  // a short list. With a limit of 3, five stored days give first = 2 and two stored days give 0.
  const size_t first = view.days.size() > kHistoryDays ? view.days.size() - kHistoryDays : 0;
  std::vector<PageDay> rows;
  rows.reserve(view.days.size() - first);
  for (size_t d = first; d < view.days.size(); ++d) {
    const HistoryDay& day = view.days[d];
    PageDay row;
    std::string date;
    appendDateText(date, day.date);
    // copy adds no ending zero and cuts a longer text; the - 1 keeps it off the last character of
    // each array.
    date.copy(row.date, sizeof row.date - 1);
    date.copy(row.start, sizeof row.start - 1);
    // The order of the values, sessions, traffic and time on line, is the one that the text above
    // the chart names.
    row.values[0] = day.sessionsIn + day.sessionsOut;
    row.values[1] = day.received + day.sent;
    row.values[2] = day.onlineSeconds;
    rows.push_back(row);
  }
  out += "<p>The last ";
  appendCount(out, static_cast<int64_t>(rows.size()));
  out += rows.size() == 1 ? " work window" : " work windows";
  out += " stored, from ";
  appendDateElement(out, view.days[first].date);
  out += " to ";
  appendDateElement(out, view.days.back().date);
  out += ", by the day each begins on: sessions, traffic (received and sent) and time on "
         "line, each row of bars to the scale of its highest day, which it names.";
  // The calendar days in the range less the windows shown. Windows on the 1st, 2nd and 5th of a
  // month span 5 days with 3 rows, so 2 days are missing. At 0 the sentence is left out.
  const int64_t missing = calendarDays(view.days[first].date, view.days.back().date) -
                          static_cast<int64_t>(rows.size());
  if (missing > 0) {
    out += " ";
    appendCount(out, missing);
    out += missing == 1 ? " day between them has" : " days between them have";
    out += " no stored window and no bar.";
  }
  out += "</p>";
  appendDayChart(out, rows,
                 {"history-chart", "history-day-table", "The stored figures by day",
                  "Sessions, traffic and time on line of each stored day; the table of the "
                  "stored figures by day holds the same",
                  "No session in the stored days."});
}

// Shows the tail of view.months, so the list has to run from the oldest month to the newest. The
// column heads and the cells of a row are written apart and must stay in the same order.
void appendMonths(std::string& out, const HistoryView& view) {
  out += "<h3>By month</h3>";
  if (view.months.empty()) {
    out += "<p>The history holds no month.</p>";
    return;
  }
  // Tested before subtracting for the same reason as with the days. A first above 0 also means
  // that months were left out, which the sentence below then tells.
  const size_t first =
      view.months.size() > kHistoryMonths ? view.months.size() - kHistoryMonths : 0;
  out += "<p>";
  if (first > 0) {
    out += "The last ";
    appendInt(out, static_cast<int64_t>(kHistoryMonths));
    out += " of the ";
    appendCount(out, static_cast<int64_t>(view.months.size()));
    out += " months stored: ";
  } else {
    out += "Every month stored: ";
  }
  out += "the work windows counted in it, their sessions, traffic and time on line, and the "
         "nodes that had a session in it.</p><div class=\"scroll\" role=\"region\" "
         "tabindex=\"0\" aria-label=\"By month\"><table class=\"slots\" id=\"history-months\">"
         "<caption class=\"sr\">The stored figures by month</caption><thead><tr>"
         "<th scope=\"col\">Month</th><th scope=\"col\">Days</th>"
         "<th scope=\"col\">Sessions in</th><th scope=\"col\">Sessions out</th>"
         "<th scope=\"col\">Received</th><th scope=\"col\">Sent</th>"
         "<th scope=\"col\">On line</th><th scope=\"col\">Nodes</th></tr></thead><tbody>";
  for (size_t m = first; m < view.months.size(); ++m) {
    const HistoryMonth& month = view.months[m];
    out += "<tr><th scope=\"row\"><time datetime=\"";
    appendMonthText(out, month.month);
    out += "\">";
    appendMonthText(out, month.month);
    out += "</time></th>";
    appendCell(out, static_cast<uint64_t>(month.days), Format::kInt);
    appendCell(out, month.sessionsIn, Format::kInt);
    appendCell(out, month.sessionsOut, Format::kInt);
    appendCell(out, month.received, Format::kSize);
    appendCell(out, month.sent, Format::kSize);
    appendCell(out, month.onlineSeconds, Format::kTime);
    appendCell(out, month.nodes, Format::kInt);
    out += "</tr>";
  }
  out += "</tbody></table></div>";
}

// Nothing is sorted here: the front of view.busiest is taken as the nodes with the most sessions,
// so the list must come in that order.
void appendBusiest(std::string& out, const HistoryView& view, LocalClock& clock) {
  out += "<h3>Busiest nodes of the period</h3>";
  if (view.busiest.empty()) {
    out += "<p>No node had a session in the period.</p>";
    return;
  }
  // The number in the sentence and the end of the loop both come from this, so the text agrees
  // with the rows when fewer nodes than the limit are there.
  const size_t shown = std::min(view.busiest.size(), kHistoryNodes);
  out += "<p>The ";
  appendCount(out, static_cast<int64_t>(shown));
  out += shown == 1 ? " node" : " nodes";
  out += " with the most sessions in the period, with their traffic and time on line in it "
         "and the start of their last session the history holds.</p>"
         "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"Busiest nodes of "
         "the period\"><table class=\"top\" id=\"history-nodes\"><caption class=\"sr\">The "
         "period's busiest nodes by sessions</caption><thead><tr>"
         "<th scope=\"col\">Address</th><th scope=\"col\">Sessions</th>"
         "<th scope=\"col\">Received</th><th scope=\"col\">Sent</th>"
         "<th scope=\"col\">On line</th><th scope=\"col\">Last contact</th></tr></thead><tbody>";
  for (size_t n = 0; n < shown; ++n) {
    const HistoryNode& node = view.busiest[n];
    out += "<tr><th scope=\"row\">";
    appendHtmlText(out, node.address);
    out += "</th>";
    appendCell(out, node.sessions, Format::kInt);
    appendCell(out, node.received, Format::kSize);
    appendCell(out, node.sent, Format::kSize);
    appendCell(out, node.onlineSeconds, Format::kTime);
    out += "<td>";
    // A last contact of 0 or less counts as none and gets a dash instead of a date.
    if (node.lastContact > 0) {
      char iso[32];
      // The moment passes through clampMoment before it is formatted. The text must have at least
      // 19 characters, as appendTimeElement cuts it by position.
      formatLocalMoment(clock, clampMoment(node.lastContact), iso, sizeof iso);
      appendTimeElement(out, iso, "");
    } else {
      out += "\xE2\x80\x94";
    }
    out += "</td></tr>";
  }
  out += "</tbody></table></div>";
}

// In percent. The text written at this limit repeats the number in digits, so the two have to
// change together.
constexpr double kMostChange = 1e9;

}  // namespace

// The order of the tests matters: a previous figure of 0 is dealt with first, as it cannot be
// divided by. From 120 to 150 the change is 30 * 100 / 120 = 25, written with a plus sign and one
// decimal. From 120 to 0 it is -100, the deepest fall there can be, so only rises need an upper
// limit.
void appendHistoryChange(std::string& out, uint64_t current, uint64_t previous) {
  if (previous == 0) {
    out += current == 0 ? "\xE2\x80\x94" : "new";
    return;
  }
  // Each figure becomes a double before the subtraction, since the difference of the unsigned
  // numbers would wrap around when the figure fell.
  const double change = (static_cast<double>(current) - static_cast<double>(previous)) * 100.0 /
                        static_cast<double>(previous);
  // A change that rounds to 0.0 is "0%", without a sign; one of a billion
  // percent or more (a figure from next to nothing) is said as that.
  if (std::fabs(change) < 0.05) {
    out += "0%";
    return;
  }
  if (change >= kMostChange) {
    out += "over +1000000000%";
    return;
  }
  // Only a rise gets its sign here; a fall is already a negative number.
  if (change > 0) out += '+';
  appendDecimal(out, change, 1);
  out += '%';
}

// The introduction and the four parts are written in page order. Each part deals with its own
// empty data: the comparison still writes its table, the other three put a sentence in place of
// theirs. Only the busiest nodes need the clock, for their last contact.
void appendHistory(std::string& out, const HistoryView& view, LocalClock& clock) {
  out += "<section id=\"history\"><h2>History</h2><p>The work windows that krel-log history "
         "stored, for ";
  // "CM" is the one value with words of its own; another is shown as it stands, escaped.
  if (view.worktime == "CM") {
    out += "the whole day";
  } else {
    out += "the work window ";
    appendHtmlText(out, view.worktime);
  }
  out += " in ";
  if (view.zone.empty()) {
    out += "the system's zone";
  } else {
    out += "the zone ";
    appendHtmlText(out, view.zone);
  }
  out += ". Its days may reach further back than the log.</p>";
  appendComparison(out, view);
  appendStoredDays(out, view);
  appendMonths(out, view);
  appendBusiest(out, view, clock);
  out += "</section>";
}
