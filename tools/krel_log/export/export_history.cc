/*
 * Writes the stored windows of a history database as JSON or as the day CSV. exportHistory checks
 * the dates, reads the range, opens the output and builds the whole text in memory before it
 * writes and commits it. The window rows come from dayRowsJson and dayRowsCsv, fed through
 * boundsOf and the stored figures, while the nodes are laid out here. Once the database is open,
 * every way out has to pass closeHistory.
 */
#include "export/export_history.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "command/complain.h"
#include "command/output.h"
#include "export/export_days.h"
#include "history/history_store.h"
#include "text/json_text.h"

namespace {

constexpr int kSchema = 1;

void appendKey(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\": ";
}

// DayBounds of a stored window (its texts as export gave them).
DayBounds boundsOf(const StoredDay& day) {
  DayBounds bounds;
  // The arrays of DayBounds have a fixed size; snprintf cuts a text that is too long and still
  // ends it with a null.
  std::snprintf(bounds.date, sizeof bounds.date, "%s", day.date.c_str());
  std::snprintf(bounds.start, sizeof bounds.start, "%s", day.start.c_str());
  std::snprintf(bounds.end, sizeof bounds.end, "%s", day.end.c_str());
  return bounds;
}

std::string nodesJson(const std::vector<StoredNode>& nodes) {
  if (nodes.empty()) return "[]";
  std::string out = "[";
  for (size_t n = 0; n < nodes.size(); ++n) {
    const StoredNode& node = nodes[n];
    out += n == 0 ? "\n    {" : ",\n    {";
    // The address holds digits and ":/." alone: nothing to escape.
    out += "\"address\": \"" + node.address + "\"";
    out += ", \"zone\": " + std::to_string(node.zone);
    out += ", \"net\": " + std::to_string(node.net);
    out += ", \"node\": " + std::to_string(node.node);
    out += ", \"point\": " + std::to_string(node.point);
    for (int i = 0; i < kHistoryNodeCounters; ++i) {
      out += ", ";
      appendKey(out, historyNodeColumn(i));
      out += std::to_string(node.counters[static_cast<size_t>(i)]);
    }
    out += ", ";
    // The column names run on past the counters: index kHistoryNodeCounters names the crash marks
    // and the one after it the last contact. Both are fields of their own, not entries of
    // `counters`.
    appendKey(out, historyNodeColumn(kHistoryNodeCounters));
    out += std::to_string(node.crashMarks);
    out += ", ";
    appendKey(out, historyNodeColumn(kHistoryNodeCounters + 1));
    out += std::to_string(node.lastContact);
    out += "}";
  }
  out += "\n  ]";
  return out;
}

std::string historyJson(const HistoryDb& db, const HistoryExport& request,
                        const std::vector<StoredDay>& days, const std::vector<StoredNode>& nodes,
                        LocalClock& clock) {
  std::string out = "{\n  ";
  appendKey(out, "schema");
  out += std::to_string(kSchema);
  out += ",\n  ";
  appendKey(out, "generator");
  appendJsonString(out, "krel-log " KREL_VERSION);
  out += ",\n  ";
  appendKey(out, "generated_at");
  appendJsonString(out, generatedAtText(clock));
  out += ",\n  ";
  appendKey(out, "history");
  out += "{";
  appendKey(out, "worktime");
  appendJsonString(out, db.station.worktime);
  out += ", ";
  appendKey(out, "zone");
  appendJsonString(out, db.station.zone);
  // Both members are written in any case, an open end as null. A given bound appears as the user
  // typed it.
  for (const auto& [key, bound] : {std::pair{"from", request.from}, std::pair{"to", request.to}}) {
    out += ", ";
    appendKey(out, key);
    if (bound != nullptr) {
      appendJsonString(out, bound);
    } else {
      out += "null";
    }
  }
  out += "},\n  ";
  appendKey(out, "days");
  out += dayRowsJson(
      static_cast<int32_t>(days.size()),
      [&](int32_t d) { return boundsOf(days[static_cast<size_t>(d)]); },
      [&](int32_t d, int i) { return days[static_cast<size_t>(d)].figures[static_cast<size_t>(i)]; });
  out += ",\n  ";
  appendKey(out, "nodes");
  out += nodesJson(nodes);
  out += "\n}\n";
  return out;
}

// A DATE option's value as a date number; 0 when not given, -1 when it is
// no date.
int32_t dateOption(const char* text) {
  if (text == nullptr) return 0;
  const int32_t date = historyDateNumber(text);
  // historyDateNumber gives 0 for a text that is no date, but 0 already means "not given" here, so
  // the failure is turned into -1.
  return date != 0 ? date : -1;
}

}  // namespace

int exportHistory(const HistoryExport& request, const char* usageCommand) {
  const int32_t from = dateOption(request.from);
  const int32_t to = dateOption(request.to);
  for (const auto& [name, date, text] : {std::tuple{"--from", from, request.from},
                                         std::tuple{"--to", to, request.to}}) {
    // `text` cannot be null in the message, because an option that was not given has date 0.
    if (date < 0) {
      complainOfUsage(usageCommand, "%s takes a date YYYY-MM-DD, not '%s'", name, text);
      return 2;
    }
  }
  OutputRules rules;
  rules.force = request.force;
  rules.inputs.push_back(request.database);
  OutputFile file;
  // The database is read before the output is opened: a refused database
  // leaves no output behind.
  HistoryDb db;
  if (!openHistoryForReading("export", request.database, &db)) return 1;
  std::vector<StoredDay> days;
  std::vector<StoredNode> nodes;
  // A bound of 0 leaves its end of the range open.
  const bool read = readStoredRange(db, from, to, &days, &nodes);
  if (!read) {
    closeHistory(&db);
    return 1;
  }
  if (!openOutput("export", request.output, rules, &file)) {
    closeHistory(&db);
    return 1;
  }
  std::string text;
  if (request.csv) {
    // Without windows both columns stay empty but present, so the rows keep the width of the
    // header. Otherwise the period runs from the start of the first window to the end of the last,
    // which relies on the windows being in order of time.
    const std::string period =
        days.empty() ? std::string(",,") : "," + days.front().start + "," + days.back().end;
    text = dayRowsCsv(
        static_cast<int32_t>(days.size()),
        [&](int32_t d) { return boundsOf(days[static_cast<size_t>(d)]); },
        [&](int32_t d, int i) { return days[static_cast<size_t>(d)].figures[static_cast<size_t>(i)]; },
        period, request.totals);
  } else {
    LocalClock clock;
    text = historyJson(db, request, days, nodes, clock);
  }
  // Not earlier, as historyJson still reads the station's data from `db`; from here on only the
  // finished text is needed.
  closeHistory(&db);
  // The count written is not looked at here: a failed write marks the stream's error state, which
  // commitOutput goes by.
  std::fwrite(text.data(), 1, text.size(), file.stream);
  return commitOutput(&file) ? 0 : 1;
}
