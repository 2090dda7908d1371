/*
 * Stores the figures of a counted period's ended work windows in the history database and reads
 * them back, as rows for a range or as the totals, series and rankings of a view. Nothing here
 * begins or commits a transaction: the store runs between beginHistoryUpdate and
 * commitHistoryUpdate, and the readers use a database already open, whose station is filled in.
 * Dates travel as numbers like 20240301 and become the tables' text keys at each query, with 0 for
 * an open bound. Counts pass through stored() on the way in and figure() on the way out. Column
 * lists and parameter positions both follow history_columns.h, so their order must stay the same
 * in each statement.
 */
#include "history/history_store.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

// The figures are exact unsigned 64-bit counts and SQLite's integers are
// signed: each is stored as the signed number of the same bits (no window
// comes near 2^63) and read back as it was.
int64_t stored(uint64_t value) { return static_cast<int64_t>(value); }
uint64_t figure(int64_t value) { return static_cast<uint64_t>(value); }

// The text is the node's key in node_days and nodes, so a change in its format would split a
// node's stored history in two.
std::string addressText(uint64_t key) {
  NodeStats node;
  node.key = key;
  char text[32];
  const int length = formatNodeAddress(node, text, sizeof text);
  return std::string(text, static_cast<size_t>(length));
}

// Days since 1970-01-01 of a date number (the proleptic Gregorian
// calendar), and back.
int64_t dayNumber(int32_t date) {
  int64_t y = date / 10000;
  const int64_t m = date / 100 % 100;
  const int64_t d = date % 100;
  // The year is taken to begin in March, so January and February belong to the year before and a
  // leap day falls at the very end.
  y -= m <= 2;
  // Division truncates toward zero, so a negative year is shifted by 399 first to land in the
  // 400-year era below it.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Five months from March on have 153 days, which gives the days before a month without a table.
  // For 20240301 this is day 0 of the year, yoe is 24, doe is 24 * 365 + 6 = 8766, and the result
  // is 5 * 146097 + 8766 - 719468 = 19783.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
// Undoes dayNumber, moving January and February back to the calendar year they belong to. 19782
// gives era 5, doe 8765, yoe 23, doy 365 and mp 11, hence day 29 of month 2 in 2024: 20240229.
int32_t dateOfDayNumber(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The leap days are taken out before dividing by 365; without that, the last days of a long run
  // of years would fall into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  return static_cast<int32_t>(y * 10000 + m * 100 + d);
}

// A bound of a range as the tables' key: 0 is no bound (the dates compare
// as text, and every date lies between these two).
std::string lowerBound(int32_t date) { return date != 0 ? historyDateText(date) : ""; }
// Fixed widths with leading zeros make text order the same as date order, which BETWEEN in the
// queries relies on.
std::string upperBound(int32_t date) { return date != 0 ? historyDateText(date) : "9999-99-99"; }

// Sums of the view over the columns it shows, as SQL: sessions in and
// out, received, sent, time on line.
constexpr const char* kViewSums =
    "sum(ins), sum(outs), sum(recv_mail + recv_echo + recv_files), "
    "sum(sent_mail + sent_echo + sent_files), sum(online_seconds)";

// Fills one range's totals, both ends included. The queries are aggregates without GROUP BY, so
// they give one row even for an empty range, whose NULL sums read as 0; no row therefore means an
// error, which the caller reports.
bool readFigures(HistoryDb& db, int32_t fromDate, int32_t toDate, HistoryFigures* figures) {
  HistoryStatement days(db, std::string("SELECT count(*), ") + kViewSums +
                                ", sum(dials) FROM days WHERE date BETWEEN ? AND ?");
  days.bind(1, lowerBound(fromDate));
  days.bind(2, upperBound(toDate));
  if (!days.step()) return false;
  figures->fromDate = fromDate;
  figures->toDate = toDate;
  figures->days = static_cast<int32_t>(days.integer(0));
  figures->sessionsIn = figure(days.integer(1));
  figures->sessionsOut = figure(days.integer(2));
  figures->received = figure(days.integer(3));
  figures->sent = figure(days.integer(4));
  figures->onlineSeconds = figure(days.integer(5));
  // The dials follow the five sums of kViewSums, so a sum added there moves this column.
  figures->dials = figure(days.integer(6));
  // A node seen on several days counts once, which is why this number cannot be added up from
  // daily ones.
  HistoryStatement nodes(db,
                         "SELECT count(DISTINCT address) FROM node_days WHERE date BETWEEN ? AND ?");
  nodes.bind(1, lowerBound(fromDate));
  nodes.bind(2, upperBound(toDate));
  if (!nodes.step()) return false;
  figures->nodes = static_cast<uint32_t>(nodes.integer(0));
  return true;
}

}  // namespace

// Returns false after the message, with the transaction still open and perhaps half the windows
// written; the caller must then close without committing. The count in storedWindows is likewise
// partial.
bool storeHistoryWindows(HistoryDb& db, const RunCounts& counts, LocalClock& clock, Moment now,
                         int32_t* storedWindows) {
  *storedWindows = 0;
  const DayCounts& days = counts.days;
  // The nodes' rows window by window, each window's by address.
  std::vector<std::pair<NodeDayKey, const NodeDayRow*>> nodes;
  // The sorted list points into counts.days.nodeRows, so counts must stay unchanged until the
  // function returns.
  nodes.reserve(days.nodeRows.size());
  for (const auto& [key, row] : days.nodeRows) nodes.emplace_back(key, &row);
  std::sort(nodes.begin(), nodes.end(), [](const auto& a, const auto& b) {
    return a.first.window != b.first.window ? a.first.window < b.first.window
                                            : a.first.address < b.first.address;
  });
  // Old node rows are deleted rather than overwritten, so that a node missing from the new count
  // does not linger in the window. They go before the days row they refer to is replaced.
  HistoryStatement clear(db, "DELETE FROM node_days WHERE date = ?");
  HistoryStatement day(db, "INSERT OR REPLACE INTO days (date, window_start, window_end, " +
                               historyColumnList(kHistoryDayColumns, historyDayColumn) +
                               ") VALUES (" + historyParameters(3 + kHistoryDayColumns) + ")");
  HistoryStatement node(db, "INSERT INTO node_days (date, address, zone, net, node, point, " +
                                historyColumnList(kHistoryNodeColumns, historyNodeColumn) +
                                ") VALUES (" + historyParameters(6 + kHistoryNodeColumns) + ")");
  // Storing an older window again cannot move a last contact back: with 2000 stored, 1500 leaves
  // 2000. Replacing a window does not lower it either.
  HistoryStatement seen(db,
                        "INSERT INTO nodes (address, last_contact) VALUES (?, ?) "
                        "ON CONFLICT (address) DO UPDATE SET "
                        "last_contact = max(last_contact, excluded.last_contact)");
  if (!clear.ready() || !day.ready() || !node.ready() || !seen.ready()) {
    return historyError(db, false);
  }
  size_t next = 0;  // the first node row of the window
  const int32_t windows = figureDayCount(counts);
  for (int32_t d = 0; d < windows; ++d) {
    const uint32_t window = static_cast<uint32_t>(d);
    // The cursor moves past this window's rows before the check for its end. If a skipped window
    // left it behind, its rows would stop the loop above every later window, and their nodes would
    // be lost.
    const size_t first = next;
    while (next < nodes.size() && nodes[next].first.window == window) ++next;
    // A window that ends exactly at now is still left out.
    if (days.ends[static_cast<size_t>(d)] >= now) continue;  // not ended yet
    const DayBounds bounds = dayBounds(counts, clock, d);
    const std::string date = bounds.date;
    clear.bind(1, date);
    day.bind(1, date);
    day.bind(2, std::string(bounds.start));
    day.bind(3, std::string(bounds.end));
    // Parameters 1 to 3 are the date and the window's bounds, so figure i is parameter 4 + i.
    for (int i = 0; i < kHistoryDayColumns; ++i) day.bind(4 + i, stored(dayFigure(counts, d, i)));
    if (!clear.run() || !day.run()) return historyError(db, false);
    for (size_t n = first; n < next; ++n) {
      const NodeAddress parts = addressOfKey(nodes[n].first.address);
      const NodeDayRow& row = *nodes[n].second;
      node.bind(1, date);
      const std::string address = addressText(nodes[n].first.address);
      node.bind(2, address);
      node.bind(3, parts.zone);
      node.bind(4, parts.net);
      node.bind(5, parts.node);
      node.bind(6, parts.point);
      for (int i = 0; i < kHistoryNodeCounters; ++i) {
        node.bind(7 + i, stored(row.counters[static_cast<size_t>(i)]));
      }
      // The last two parameters follow the counters in the order of historyNodeColumn: CRASH
      // marks, then last contact.
      node.bind(7 + kHistoryNodeCounters, stored(row.crashMarks));
      node.bind(8 + kHistoryNodeCounters, int64_t{row.lastContact});
      seen.bind(1, address);
      seen.bind(2, int64_t{row.lastContact});
      if (!node.run() || !seen.run()) return historyError(db, false);
    }
    ++*storedWindows;
  }
  return true;
}

// Gives the days by date and one entry per node, summed over the range and ordered by address. On
// failure the vectors may hold the rows read so far.
bool readStoredRange(HistoryDb& db, int32_t fromDate, int32_t toDate,
                     std::vector<StoredDay>* days, std::vector<StoredNode>* nodes) {
  days->clear();
  nodes->clear();
  HistoryStatement day(db, "SELECT date, window_start, window_end, " +
                               historyColumnList(kHistoryDayColumns, historyDayColumn) +
                               " FROM days WHERE date BETWEEN ? AND ? ORDER BY date");
  day.bind(1, lowerBound(fromDate));
  day.bind(2, upperBound(toDate));
  while (day.step()) {
    StoredDay& stored = days->emplace_back();
    stored.date = day.text(0);
    stored.start = day.text(1);
    stored.end = day.text(2);
    for (int i = 0; i < kHistoryDayColumns; ++i) {
      stored.figures[static_cast<size_t>(i)] = figure(day.integer(3 + i));
    }
  }
  if (day.failed()) return historyError(db, true);
  // The sums are taken here, in unsigned arithmetic, rather than by SQL.
  HistoryStatement rows(db, "SELECT address, zone, net, node, point, " +
                                historyColumnList(kHistoryNodeColumns, historyNodeColumn) +
                                " FROM node_days WHERE date BETWEEN ? AND ? ORDER BY address, date");
  rows.bind(1, lowerBound(fromDate));
  rows.bind(2, upperBound(toDate));
  while (rows.step()) {
    const std::string address = rows.text(0);
    // The rows come ordered by address, so a node's days are adjacent and comparing with the last
    // entry is enough. Two days with 3 and 4 in a counter become one entry with 7.
    if (nodes->empty() || nodes->back().address != address) {
      StoredNode& added = nodes->emplace_back();
      added.address = address;
      added.zone = static_cast<uint16_t>(rows.integer(1));
      added.net = static_cast<uint16_t>(rows.integer(2));
      added.node = static_cast<uint16_t>(rows.integer(3));
      added.point = static_cast<uint16_t>(rows.integer(4));
    }
    StoredNode& into = nodes->back();
    for (int i = 0; i < kHistoryNodeCounters; ++i) {
      into.counters[static_cast<size_t>(i)] += figure(rows.integer(5 + i));
    }
    into.crashMarks += figure(rows.integer(5 + kHistoryNodeCounters));
    into.lastContact = std::max(into.lastContact, rows.integer(6 + kHistoryNodeCounters));
  }
  if (rows.failed()) return historyError(db, true);
  return true;
}

// The range governs the totals and the busiest nodes; the daily series heeds its end alone, and
// the months cover the whole database.
bool readHistoryView(HistoryDb& db, int32_t fromDate, int32_t toDate, HistoryView* view) {
  *view = HistoryView{};
  view->worktime = db.station.worktime;
  view->zone = db.station.zone;
  // The range's bounds: the first and last stored windows where not given.
  HistoryStatement bounds(db, "SELECT min(date), max(date) FROM days");
  // An empty table still gives a row, of two NULLs, which read as empty text and then as date 0.
  if (!bounds.step()) return historyError(db, true);
  if (fromDate == 0) fromDate = historyDateNumber(bounds.text(0));
  if (toDate == 0) toDate = historyDateNumber(bounds.text(1));
  // With nothing stored or a reversed range there is no length to compare, so both sets of totals
  // keep their initial values apart from the dates.
  if (fromDate == 0 || toDate == 0 || toDate < fromDate) {
    view->current.fromDate = fromDate;
    view->current.toDate = toDate;
  } else {
    const int64_t first = dayNumber(fromDate);
    // The previous range has the same length and ends the day before this one: 20240301 to
    // 20240307 is 7 days from 19783, so it is compared with 19776 to 19782, 20240223 to 20240229.
    const int64_t length = dayNumber(toDate) - first + 1;
    if (!readFigures(db, fromDate, toDate, &view->current) ||
        !readFigures(db, dateOfDayNumber(first - length), dateOfDayNumber(first - 1),
                     &view->previous)) {
      return historyError(db, true);
    }
  }

  // The inner query picks the newest 400 windows up to the end, the outer one puts them in rising
  // order. Each date is a single row, so the grouping just lets kViewSums serve here too.
  HistoryStatement days(db, std::string("SELECT date, ") + kViewSums +
                                " FROM (SELECT * FROM days WHERE date <= ? ORDER BY date DESC "
                                "LIMIT 400) GROUP BY date ORDER BY date");
  days.bind(1, upperBound(toDate));
  while (days.step()) {
    HistoryDay& day = view->days.emplace_back();
    day.date = historyDateNumber(days.text(0));
    day.sessionsIn = figure(days.integer(1));
    day.sessionsOut = figure(days.integer(2));
    day.received = figure(days.integer(3));
    day.sent = figure(days.integer(4));
    day.onlineSeconds = figure(days.integer(5));
  }
  if (days.failed()) return historyError(db, true);

  // Distinct nodes need node_days and the other figures need days; joining the tables would count
  // a day's sums once per node, so the two results meet by month text.
  std::map<std::string, uint32_t> monthNodes;
  HistoryStatement seen(db,
                        "SELECT substr(date, 1, 7) AS month, count(DISTINCT address) "
                        "FROM node_days GROUP BY month");
  while (seen.step()) monthNodes[seen.text(0)] = static_cast<uint32_t>(seen.integer(1));
  if (seen.failed()) return historyError(db, true);
  HistoryStatement months(db, std::string("SELECT substr(date, 1, 7) AS month, count(*), ") +
                                  kViewSums + " FROM days GROUP BY month ORDER BY month");
  while (months.step()) {
    HistoryMonth& month = view->months.emplace_back();
    // A first day is added to make a full date for the parser: "2024-03" becomes 20240301, then
    // 202403.
    month.month = historyDateNumber(months.text(0) + "-01") / 100;
    month.days = static_cast<int32_t>(months.integer(1));
    month.sessionsIn = figure(months.integer(2));
    month.sessionsOut = figure(months.integer(3));
    month.received = figure(months.integer(4));
    month.sent = figure(months.integer(5));
    month.onlineSeconds = figure(months.integer(6));
    // A month without node rows gets 0 from the map.
    month.nodes = monthNodes[months.text(0)];
  }
  if (months.failed()) return historyError(db, true);

  // Ties in sessions are settled by address, which keeps the choice of 50 stable. The last contact
  // comes from nodes and so may lie outside the range.
  HistoryStatement busiest(
      db,
      "SELECT address, sum(ins + outs) AS sessions, sum(recv_mail + recv_echo + recv_files), "
      "sum(sent_mail + sent_echo + sent_files), sum(in_elapsed + out_elapsed), "
      "(SELECT last_contact FROM nodes WHERE nodes.address = node_days.address) "
      "FROM node_days WHERE date BETWEEN ? AND ? GROUP BY address "
      "ORDER BY sessions DESC, address LIMIT 50");
  busiest.bind(1, lowerBound(fromDate));
  busiest.bind(2, upperBound(toDate));
  while (busiest.step()) {
    HistoryNode& node = view->busiest.emplace_back();
    node.address = busiest.text(0);
    node.sessions = figure(busiest.integer(1));
    node.received = figure(busiest.integer(2));
    node.sent = figure(busiest.integer(3));
    node.onlineSeconds = figure(busiest.integer(4));
    node.lastContact = busiest.integer(5);
  }
  if (busiest.failed()) return historyError(db, true);
  return true;
}
