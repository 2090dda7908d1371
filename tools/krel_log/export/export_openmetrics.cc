// krel-log export --openmetrics: the period's figures as gauges of the
// OpenMetrics text format, for node_exporter's textfile collector and any
// scraper of that format.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "export/export_days.h"
#include "report/figures.h"
#include "run/output_buffer.h"
#include "time/system_time.h"

namespace {

// The metadata of a family: # TYPE, # UNIT (when it has one), # HELP.
void family(OutputBuffer& out, const char* name, const char* unit, const char* help) {
  // Has to be called once per metric, right before its samples, as the format keeps the lines of a
  // family together. When there is a unit, the name has to end in it, as krel_busy_seconds does in
  // "seconds".
  writeOutput(out, "# TYPE ");
  writeOutput(out, name);
  writeOutput(out, " gauge\n");
  if (unit != nullptr) {
    writeOutput(out, "# UNIT ");
    writeOutput(out, name);
    writeOutput(out, " ");
    writeOutput(out, unit);
    writeOutput(out, "\n");
  }
  writeOutput(out, "# HELP ");
  writeOutput(out, name);
  writeOutput(out, " ");
  // Goes out without escaping, so a help text must hold no line break, quote or backslash.
  writeOutput(out, help);
  writeOutput(out, "\n");
}

// One sample: NAME{LABELS} VALUE; `labels` without braces, "" for none.
void sample(OutputBuffer& out, const char* name, std::string_view labels, uint64_t value) {
  writeOutput(out, name);
  if (!labels.empty()) {
    writeOutput(out, "{");
    writeOutput(out, labels);
    writeOutput(out, "}");
  }
  writeOutput(out, " ");
  // An unsigned 64-bit value has at most 20 digits, so to_chars has room to spare, and `used`
  // grows only by the digits written.
  constexpr size_t kDigits = 24;
  char* start = outputRoom(out, kDigits);
  out.used += static_cast<size_t>(std::to_chars(start, start + kDigits, value).ptr - start);
  writeOutput(out, "\n");
}

// Finds a figure's index by its key, or -1 when there is none. writeOpenMetrics passes the result
// on without a check, so each key in the tables below has to be spelled as the figures module
// spells it.
int totalIndex(const char* key) {
  for (int i = 0; i < kTotalFigures; ++i) {
    if (std::strcmp(totalFigureKey(i), key) == 0) return i;
  }
  return -1;
}
// The same search among the node figures, which are numbered apart from the totals: an index from
// one must not be used with the other.
int nodeIndex(const char* key) {
  for (int i = 0; i < kNodeFigures; ++i) {
    if (std::strcmp(nodeFigureKey(i), key) == 0) return i;
  }
  return -1;
}

// A figure under a label set: its key among the totals' and the nodes'.
struct Labelled {
  const char* labels;
  const char* key;
};

// This table and the three after it serve the totals and the nodes alike, so each key has to exist
// in both sets of figures. Within a table the label sets must differ, or two samples of a family
// would be the same series.
constexpr Labelled kSessions[] = {{"session=\"incoming\"", "ins"},
                                  {"session=\"outgoing\"", "outs"}};
constexpr Labelled kElapsed[] = {{"session=\"incoming\"", "in_elapsed"},
                                 {"session=\"outgoing\"", "out_elapsed"}};
constexpr Labelled kSessionTraffic[] = {
    {"session=\"incoming\",kind=\"mail\"", "in_mail"},
    {"session=\"incoming\",kind=\"echo\"", "in_echo"},
    {"session=\"incoming\",kind=\"files\"", "in_files"},
    {"session=\"outgoing\",kind=\"mail\"", "out_mail"},
    {"session=\"outgoing\",kind=\"echo\"", "out_echo"},
    {"session=\"outgoing\",kind=\"files\"", "out_files"}};
constexpr Labelled kTraffic[] = {
    {"kind=\"mail\",direction=\"received\"", "recv_mail"},
    {"kind=\"echo\",direction=\"received\"", "recv_echo"},
    {"kind=\"files\",direction=\"received\"", "recv_files"},
    {"kind=\"mail\",direction=\"sent\"", "sent_mail"},
    {"kind=\"echo\",direction=\"sent\"", "sent_echo"},
    {"kind=\"files\",direction=\"sent\"", "sent_files"}};

struct LabelledFamily {
  const char* name;
  const char* unit;
  const char* help;
  const Labelled* figures;
  // Written by hand in the tables below, since the pointer does not carry the length. It has to
  // match the array and may not exceed 6, the size of `indices` in writeOpenMetrics.
  size_t count;
};

constexpr LabelledFamily kTotalFamilies[] = {
    {"krel_sessions", nullptr, "Mail sessions in the period, by who called.", kSessions, 2},
    {"krel_session_elapsed_seconds", "seconds",
     "Time on line of the mail sessions in the period, by who called.", kElapsed, 2},
    {"krel_session_traffic_bytes", "bytes",
     "Traffic of the mail sessions in the period, both ways, by who called and kind.",
     kSessionTraffic, 6},
    {"krel_traffic_bytes", "bytes",
     "Traffic in the period by kind and direction, received from or sent to the nodes.",
     kTraffic, 6},
};

// The nodes have families of their own instead of more labels on the totals' families: a sum over
// a family that held both would count everything twice.
constexpr LabelledFamily kNodeFamilies[] = {
    {"krel_node_sessions", nullptr, "Mail sessions of the node in the period, by who called.",
     kSessions, 2},
    {"krel_node_session_elapsed_seconds", "seconds",
     "Time on line of the node's mail sessions in the period, by who called.", kElapsed, 2},
    {"krel_node_session_traffic_bytes", "bytes",
     "Traffic of the node's mail sessions in the period, both ways, by who called and kind.",
     kSessionTraffic, 6},
    {"krel_node_traffic_bytes", "bytes",
     "Traffic with the node in the period by kind and direction.", kTraffic, 6},
};

// A family with a single sample and no labels. The key is looked up among the totals only, and a
// null unit leaves out the # UNIT line.
struct Plain {
  const char* name;
  const char* unit;
  const char* help;
  const char* key;
};

constexpr Plain kPlainTotals[] = {
    {"krel_dials", nullptr, "Numbers dialled in the period.", "dials"},
    {"krel_answers", nullptr, "Calls answered in the period.", "answers"},
    {"krel_busy_seconds", "seconds",
     "Time the line was taken in the period (every event but external programs).",
     "busy_seconds"},
    {"krel_online_seconds", "seconds", "Time of mail sessions in the period.", "online_seconds"},
    {"krel_links", nullptr, "Nodes with a mail session in the period.", "links"},
};

// Gives zone="2",net="5020",node="1",point="0" for 2:5020/1, without a comma at the end; the
// caller adds one before the figure's own labels.
std::string nodeLabels(const NodeStats& node) {
  const NodeAddress a = nodeAddress(node);
  return "zone=\"" + std::to_string(a.zone) + "\",net=\"" + std::to_string(a.net) +
         "\",node=\"" + std::to_string(a.node) + "\",point=\"" + std::to_string(a.point) +
         "\"";
}

}  // namespace

// Writes the moments and the day divisor first, then the totals, then the node families when asked
// for. The text only goes into `out`, so it is not complete until the caller has flushed that.
void writeOpenMetrics(OutputBuffer& out, const RunSettings& settings, const RunCounts& counts,
                      LocalClock& clock, bool perNode) {
  family(out, "krel_report_generated_timestamp_seconds", "seconds",
         "When krel-log made these figures, in seconds since 1970-01-01 00:00 UTC.");
  sample(out, "krel_report_generated_timestamp_seconds", "", currentMoment());
  family(out, "krel_period_start_timestamp_seconds", "seconds",
         "First moment of the period, in seconds since 1970-01-01 00:00 UTC.");
  sample(out, "krel_period_start_timestamp_seconds", "", settings.periodStart);
  family(out, "krel_period_end_timestamp_seconds", "seconds",
         "Last moment of the period (inclusive), in seconds since 1970-01-01 00:00 UTC.");
  sample(out, "krel_period_end_timestamp_seconds", "", settings.periodEnd);
  family(out, "krel_period_day_divisor", nullptr,
         "Days of the period that held events, by which the report divides its percentages.");
  sample(out, "krel_period_day_divisor", "",
         static_cast<uint64_t>(periodFigures(settings, counts, clock).days));
  for (const Plain& plain : kPlainTotals) {
    family(out, plain.name, plain.unit, plain.help);
    // The key is searched for at each use, which is cheap here because every total is written only
    // once.
    sample(out, plain.name, "", totalFigure(counts, totalIndex(plain.key)));
  }
  for (const LabelledFamily& f : kTotalFamilies) {
    family(out, f.name, f.unit, f.help);
    for (size_t i = 0; i < f.count; ++i) {
      sample(out, f.name, f.figures[i].labels, totalFigure(counts, totalIndex(f.figures[i].key)));
    }
  }
  if (perNode) {
    const int32_t nodes = figureNodeCount(counts);
    // The families are the outer loop because all samples of one must stand together; the nodes
    // are therefore walked once for each family.
    for (const LabelledFamily& f : kNodeFamilies) {
      family(out, f.name, f.unit, f.help);
      int indices[6];
      // Looked up before the nodes are walked, so the string comparisons are made once per family
      // and not again for every node.
      for (size_t i = 0; i < f.count; ++i) indices[i] = nodeIndex(f.figures[i].key);
      for (int32_t n = 0; n < nodes; ++n) {
        const NodeStats& node = counts.nodeTable[static_cast<size_t>(n)];
        // Shared by all samples of this node in the family. A sample then reads
        // krel_node_sessions{zone="2",net="5020",node="1",point="0",session="incoming"} 3.
        const std::string address = nodeLabels(node);
        for (size_t i = 0; i < f.count; ++i) {
          sample(out, f.name, address + "," + f.figures[i].labels,
                 nodeFigure(counts, node, indices[i]));
        }
      }
    }
  }
  // The format requires this as the last line, by which a reader knows that the text is whole;
  // nothing may be written after it.
  writeOutput(out, "# EOF\n");
}
