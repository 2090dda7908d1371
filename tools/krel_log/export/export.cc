// krel-log export [--csv [--days] [--no-totals] | --openmetrics [--per-node]]
// [--output FILE|-] [--force] CONFIG: the figures of Krel's run as JSON, CSV
// or OpenMetrics text, for programs that read them. The days, the period
// columns and the OpenMetrics text are written by export_days.cc.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "export/export_command.h"
#include "export/export_days.h"
#include "export/export_history.h"
#include "export/export_text.h"
#include "command/figure_run.h"
#include "text/json_text.h"
#include "command/output.h"
#include "report/figures.h"
#include "run/messages.h"
#include "run/output_buffer.h"

namespace {

// First member of the JSON object, so that a program can tell the layout before it reads on. The
// history JSON in export_history.cc has a constant of its own, which a change here does not reach.
constexpr int kSchema = 1;

// The export's text, through the output buffer (run/output_buffer.h);
// the stream's own error state tells commitOutput whether all of it
// arrived.
struct Writer {
  // Its `stream` has to be set before the first put, and flush() has to run before that stream is
  // closed or committed, or the tail of the text is lost.
  OutputBuffer buffer;
  std::string scratch;  // jsonString's, reused

  void flush() { flushOutput(buffer); }
  void put(std::string_view text) { writeOutput(buffer, text); }
  // Any integer in full: the figures are unsigned 64-bit, exact.
  template <typename Integer>
  void number(Integer value) {
    // The longest 64-bit value takes 20 characters (18446744073709551615, or a minus sign and 19
    // digits), so to_chars cannot run out of room and its error code needs no check.
    constexpr size_t kDigits = 24;
    // The digits are formed right in the output buffer, and `used` then grows by what was really
    // written: 1234 takes 4 of the 24 places asked for.
    char* start = outputRoom(buffer, kDigits);
    buffer.used += static_cast<size_t>(std::to_chars(start, start + kDigits, value).ptr - start);
  }
};

// A JSON string (appendJsonString), through one reused buffer.
void jsonString(Writer& out, std::string_view text) {
  // appendJsonString adds to the string it is given, so the text of the call before has to go
  // first.
  out.scratch.clear();
  appendJsonString(out.scratch, text);
  out.put(out.scratch);
}

// The keys are plain ASCII names of the schema.
void jsonKey(Writer& out, const char* key) {
  out.put("\"");
  out.put(key);
  out.put("\": ");
}

// [v,v,...] with one value per slot of the day; the slot arrays are most
// of a large export, so they go without blanks.
template <typename Value>
void jsonSlots(Writer& out, const RunSettings& settings, Value value) {
  // `value(slot)` writes the number itself and its result is not used; only the commas come from
  // here. Three slots with 5, 0 and 12 give [5,0,12], and no slots give [].
  out.put("[");
  for (int slot = 0; slot < figureSlots(settings); ++slot) {
    if (slot != 0) out.put(",");
    value(slot);
  }
  out.put("]");
}

// Each time-line mark as an array entry after another (`,"none"`), in
// eight bytes with its length, so that one fixed copy writes any of them.
struct MarkEntry {
  // The longest entry, `,"crash"`, fills all eight bytes and leaves no room for a closing null, so
  // the text has to be read by `length` and not as a C string.
  char text[8] = {};
  size_t length = 0;
};
// The table covers the values 0 to kCrash, so kCrash has to stay the highest mark: writeJsonNode
// uses a mark as index without a check.
constexpr int kMarks = static_cast<int>(TimelineMark::kCrash) + 1;
const std::array<MarkEntry, kMarks>& markEntries() {
  // Filled on the first call and then kept for the life of the process; the language makes sure
  // that this happens once, even with several threads.
  static const std::array<MarkEntry, kMarks> entries = [] {
    std::array<MarkEntry, kMarks> made;
    for (int m = 0; m < kMarks; ++m) {
      MarkEntry& entry = made[static_cast<size_t>(m)];
      const std::string text =
          std::string(",\"") + timelineMarkName(static_cast<TimelineMark>(m)) + "\"";
      // The comma and the two quotes take three of the eight bytes, which leaves five letters for
      // a name. A longer one would be cut here and lose its closing quote, which breaks the JSON.
      entry.length = std::min(text.size(), sizeof entry.text);  // "crash" fits
      std::memcpy(entry.text, text.data(), entry.length);
    }
    return made;
  }();
  return entries;
}

// `, "in_mail": ` and the like before each node figure, made once: a node
// line is most of a large export.
const std::array<std::string, kNodeFigures>& nodeFigurePrefixes() {
  static const std::array<std::string, kNodeFigures> prefixes = [] {
    std::array<std::string, kNodeFigures> made;
    for (int i = 0; i < kNodeFigures; ++i) {
      // The leading comma is right for figure 0 too, because the address parts come before the
      // figures on each node line.
      made[static_cast<size_t>(i)] = std::string(", \"") + nodeFigureKey(i) + "\": ";
    }
    return made;
  }();
  return prefixes;
}

// Writes one node as one line of the `nodes` array: the address as text and in its four parts, the
// node figures, and the time line as mark names. The caller puts the commas and line ends between
// nodes, so the line ends at its brace.
void writeJsonNode(Writer& out, const RunSettings& settings, const RunCounts& counts,
                   const NodeStats& node) {
  // The address holds digits and ":/." alone: nothing to escape.
  char address[32];
  // With parts of up to five digits the longest address, 65535:65535/65535.65535, has 23
  // characters and fits. The length returned here, not a closing null, bounds the text written
  // below.
  const int length = formatNodeAddress(node, address, sizeof address);
  out.put("    {\"address\": \"");
  out.put(std::string_view(address, static_cast<size_t>(length)));
  const NodeAddress parts = nodeAddress(node);
  out.put("\", \"zone\": ");
  out.number(parts.zone);
  out.put(", \"net\": ");
  out.number(parts.net);
  out.put(", \"node\": ");
  out.number(parts.node);
  out.put(", \"point\": ");
  out.number(parts.point);
  const auto& prefixes = nodeFigurePrefixes();
  for (int i = 0; i < kNodeFigures; ++i) {
    out.put(prefixes[static_cast<size_t>(i)]);
    out.number(nodeFigure(counts, node, i));
  }
  // The line's entries gathered first: one write for up to 144 of them.
  char timeline[kLineCells * sizeof(MarkEntry::text) + 1];
  size_t used = 0;
  const auto& entries = markEntries();
  // Each pass writes eight bytes whatever the entry's length, so the array is sized for full
  // entries in all kLineCells cells. figureSlots must not exceed kLineCells, or the copies would
  // run past the end.
  for (int slot = 0; slot < figureSlots(settings); ++slot) {
    const MarkEntry& entry = entries[static_cast<size_t>(timelineMark(node, slot))];
    // The bytes copied beyond the entry are overwritten by the next one: `,"none"` has 7
    // characters, so the eighth byte is replaced by the comma that follows. After the last entry
    // `used` keeps the surplus out of the output.
    std::memcpy(timeline + used, entry.text, sizeof entry.text);
    used += entry.length;
  }
  // Without slots `used` is 0, and a skip of 1 would make the unsigned `used - skip` wrap round to
  // a huge length.
  const size_t skip = used != 0 ? 1 : 0;  // no "," before the first
  out.put(", \"timeline\": [");
  out.put(std::string_view(timeline + skip, used - skip));
  out.put("]}");
}

// The members of one object on one line, ", " between them.
struct JsonMembers {
  Writer& out;
  // True until the first key is written. It is not set back, so each object needs a JsonMembers of
  // its own.
  bool first = true;
  // Returns the writer so that the value can follow at once, as in key("whole_day").put("true").
  // Exactly one value has to be written before the next key.
  Writer& key(const char* name) {
    if (!first) out.put(", ");
    first = false;
    jsonKey(out, name);
    return out;
  }
  template <typename Integer>
  void number(const char* name, Integer value) {
    key(name).number(value);
  }
  void text(const char* name, std::string_view value) { jsonString(key(name), value); }
};

// The messages are those `messages` kept.
void writeJson(Writer& out, const RunSettings& settings, const RunCounts& counts, LocalClock& clock,
               MessageSink& messages) {
  // The top level is laid out by hand: each separator is written just before the key that follows
  // it, so the last member leaves no comma behind. A new member has to bring its own.
  out.put("{\n  ");
  jsonKey(out, "schema");
  out.number(kSchema);
  out.put(",\n  ");
  jsonKey(out, "generator");
  jsonString(out, "krel-log " KREL_VERSION);
  out.put(",\n  ");
  jsonKey(out, "generated_at");
  jsonString(out, generatedAtText(clock));

  const PeriodFigures period = periodFigures(settings, counts, clock);
  out.put(",\n  ");
  jsonKey(out, "period");
  out.put("{");
  // JsonMembers writes only what stands between the braces; the opening brace is put above, and
  // the closing one goes out with the separator of the next member.
  JsonMembers periodMembers{out};
  periodMembers.text("start", period.start);
  periodMembers.text("end", period.end);
  periodMembers.number("days", period.days);

  const WindowFigures window = windowFigures(settings);
  out.put("},\n  ");
  jsonKey(out, "window");
  out.put("{");
  JsonMembers windowMembers{out};
  windowMembers.key("whole_day").put(window.wholeDay ? "true" : "false");
  windowMembers.text("start", window.start);
  windowMembers.text("end", window.end);
  windowMembers.number("slots_per_hour", window.slotsPerHour);

  out.put("},\n  ");
  jsonKey(out, "totals");
  out.put("{");
  JsonMembers totals{out};
  // Key and value are taken by the same index, so the order of the members is that of the figures
  // module.
  for (int i = 0; i < kTotalFigures; ++i) totals.number(totalFigureKey(i), totalFigure(counts, i));

  out.put("},\n  ");
  jsonKey(out, "series");
  out.put("{");
  for (int k = 0; k < kSeriesFigures; ++k) {
    // One series a line, with the comma before every series but the first.
    out.put(k == 0 ? "\n    " : ",\n    ");
    jsonKey(out, seriesKey(k));
    jsonSlots(out, settings, [&](int slot) { out.number(seriesPercent(counts, k, slot)); });
  }

  out.put("\n  },\n  ");
  jsonKey(out, "bad_answers");
  jsonSlots(out, settings, [&](int slot) { out.number(badAnswerLevel(counts, slot)); });
  out.put(",\n  ");
  jsonKey(out, "bad_answer_counts");
  jsonSlots(out, settings, [&](int slot) { out.number(badAnswerCount(counts, slot)); });

  out.put(",\n  ");
  jsonKey(out, "days");
  // The array comes complete and already indented for this place, so it goes out as it is, without
  // escaping.
  out.put(daysJson(counts, clock));

  out.put(",\n  ");
  jsonKey(out, "nodes");
  out.put("[");
  const int32_t nodes = figureNodeCount(counts);
  for (int32_t i = 0; i < nodes; ++i) {
    out.put(i == 0 ? "\n" : ",\n");
    // The lines lie apart in memory: the next one is fetched meanwhile.
    if (i + 1 < nodes) __builtin_prefetch(counts.nodeTable[static_cast<size_t>(i) + 1].line.get());
    writeJsonNode(out, settings, counts, counts.nodeTable[static_cast<size_t>(i)]);
  }
  // An empty array closes on the line that opened it, as []; otherwise the bracket stands on a
  // line of its own after the last node.
  out.put(nodes == 0 ? "]" : "\n  ]");

  out.put(",\n  ");
  jsonKey(out, "messages");
  out.put("[");
  const auto& kept = keptMessageLines(messages);
  for (size_t i = 0; i < kept.size(); ++i) {
    out.put(i == 0 ? "\n    " : ",\n    ");
    jsonString(out, kept[i]);
  }
  // The lines that were not kept are stood for by one last entry with their number, so that a
  // reader can tell a shortened list from a full one.
  if (const uint64_t more = messageLinesNotKept(messages); more != 0) {
    char text[80];
    // Even a 20-digit number makes only 58 characters, so the 80 suffice. The cast is there for
    // %llu, as uint64_t is a different type on some platforms.
    std::snprintf(text, sizeof text, "(%llu more messages, as on standard error)",
                  static_cast<unsigned long long>(more));
    out.put(",\n    ");
    jsonString(out, text);
  }
  out.put(kept.empty() ? "]" : "\n  ]");
  out.put("\n}\n");
}

// A CSV field (RFC 4180): quoted only when it holds a comma, a quote or a
// line end, a quote then doubled.
void csvField(Writer& out, std::string_view text) {
  // An address such as 2:5020/1 goes out bare, and an empty text gives an empty field. The text a
  // "b" c becomes "a ""b"" c".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.put(text);
    return;
  }
  out.put("\"");
  for (const char c : text) out.put(c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1));
  out.put("\"");
}

// writeCsv writes the fields of each row in this order, and its totals row has one comma for each
// column after the first. A change here has to be made in both places.
constexpr const char* kAddressColumns[] = {"address", "zone", "net", "node", "point"};

// Writes the header, a row for each node in the order of the node table and, when `totals`, the
// totals row. All three must have the same width: the address columns, kNodeFigures figures and
// the two period columns.
void writeCsv(Writer& out, const RunSettings& settings, const RunCounts& counts, LocalClock& clock,
              bool totals) {
  // The same for all rows, so it is made once. It begins with a comma and can follow the last
  // figure directly.
  const std::string period = csvPeriodColumns(settings, counts, clock);
  for (const char* column : kAddressColumns) {
    // Compares pointers, not texts, which is enough to know the first column, since each column
    // name is a literal of its own.
    if (column != kAddressColumns[0]) out.put(",");
    csvField(out, column);
  }
  for (int i = 0; i < kNodeFigures; ++i) {
    out.put(",");
    csvField(out, nodeFigureKey(i));
  }
  out.put(kCsvPeriodHeader);
  out.put("\r\n");
  const int32_t nodes = figureNodeCount(counts);
  for (int32_t n = 0; n < nodes; ++n) {
    const NodeStats& node = counts.nodeTable[static_cast<size_t>(n)];
    char address[32];
    const int length = formatNodeAddress(node, address, sizeof address);
    csvField(out, std::string_view(address, static_cast<size_t>(length)));
    const NodeAddress parts = nodeAddress(node);
    for (const uint16_t part : {parts.zone, parts.net, parts.node, parts.point}) {
      out.put(",");
      out.number(part);
    }
    for (int i = 0; i < kNodeFigures; ++i) {
      out.put(",");
      out.number(nodeFigure(counts, node, i));
    }
    out.put(period);
    out.put("\r\n");
  }
  if (!totals) return;
  // The totals: no address parts, the Total keyword of each column.
  out.put("*,,,,");
  // The `*` and its four commas make five fields, four of them empty, and each figure then brings
  // its own comma. The totals are asked of the figures module, not added up from the rows above.
  for (int i = 0; i < kNodeFigures; ++i) {
    out.put(",");
    out.number(nodeFigureTotal(counts, i));
  }
  out.put(period);
  out.put("\r\n");
}

// One of the writers above into a string, through a memory stream.
template <typename Write>
std::string writtenText(Write write) {
  // open_memstream allocates the text and keeps these two up to date only at a flush or a close,
  // so they are read after fclose.
  char* data = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&data, &size);
  // An empty string stands for failure, here and when the close fails below; the caller never gets
  // a text that is cut short.
  if (stream == nullptr) return {};
  {
    Writer out;
    out.buffer.stream = stream;
    write(out);
    // The writer's own buffer is unknown to the stream, so fclose would not save what is still in
    // it.
    out.flush();
  }
  const bool closed = std::fclose(stream) == 0;
  std::string text = closed && data != nullptr ? std::string(data, size) : std::string();
  // The memory belongs to the caller of open_memstream even when the close failed, so it is freed
  // on both ways.
  std::free(data);
  return text;
}

constexpr OptionSpec kExportOptions[] = {
    {"--csv", nullptr, "write CSV, one row per node and a totals row, instead of JSON"},
    {"--days", nullptr, "with --csv: one row per day of the period instead of per node"},
    {"--no-totals", nullptr, "with --csv: leave out the last row, the totals ('*')"},
    {"--openmetrics", nullptr, "write the period's totals as OpenMetrics text instead of JSON"},
    {"--per-node", nullptr, "with --openmetrics: every node's figures too"},
    {"--history", "DB", "the windows stored in the history database DB instead of a run"},
    {"--from", "DATE", "with --history: from the window of DATE (YYYY-MM-DD) on"},
    {"--to", "DATE", "with --history: up to the window of DATE"},
    kFigureOutputOption,
    kFigureForceOption,
};
// These positions are looked up by name, so rows of the table can be moved or added without
// touching them. They serve both to ask whether an option was given and to name it in a message.
constexpr size_t kCsvOption = optionIndex(kExportOptions, "--csv");
constexpr size_t kDaysOption = optionIndex(kExportOptions, "--days");
constexpr size_t kNoTotalsOption = optionIndex(kExportOptions, "--no-totals");
constexpr size_t kOpenMetricsOption = optionIndex(kExportOptions, "--openmetrics");
constexpr size_t kPerNodeOption = optionIndex(kExportOptions, "--per-node");
constexpr size_t kHistoryOption = optionIndex(kExportOptions, "--history");
constexpr size_t kFromOption = optionIndex(kExportOptions, "--from");
constexpr size_t kToOption = optionIndex(kExportOptions, "--to");

// export --history: the stored windows, no run.
int exportHistoryCommand(const Invocation& call) {
  if (!call.operands.empty()) {
    return usageError(kExportCommand, "unexpected argument '%s'", call.operands[0]);
  }
  // These two belong to the figures of a run. --days is let through and changes nothing, because
  // the CSV of a history has one row per window anyway.
  for (const size_t option : {kOpenMetricsOption, kPerNodeOption}) {
    if (optionGiven(call, option)) {
      return usageError(kExportCommand, "%s and --history exclude each other",
                        kExportOptions[option].name);
    }
  }
  // An option that was not given leaves its default: a null DATE keeps that end of the range open.
  // The CSV's totals row is on unless --no-totals turns it off.
  HistoryExport request;
  request.database = optionText(call, kHistoryOption, nullptr);
  request.from = optionText(call, kFromOption, nullptr);
  request.to = optionText(call, kToOption, nullptr);
  request.csv = optionGiven(call, kCsvOption);
  request.totals = !optionGiven(call, kNoTotalsOption);
  request.output = optionText(call, figureOptionIndexes(kExportOptions).output, "-");
  request.force = optionGiven(call, figureOptionIndexes(kExportOptions).force);
  return exportHistory(request, "export");
}

// Settles which options go together before any work is done, so that a usage error comes before
// the run starts or an output is opened. Then it runs Krel's phases, lets one of four writers fill
// the buffer, flushes it and finishes the run, whose result is the exit status.
int exportCommand(const Invocation& call) {
  const bool csv = optionGiven(call, kCsvOption);
  // Has to come before the checks below: a history export takes no CONFIG and would fail the
  // operand test, and it is the one case where --from and --to are allowed.
  if (optionGiven(call, kHistoryOption)) return exportHistoryCommand(call);
  for (const size_t option : {kFromOption, kToOption}) {
    if (optionGiven(call, option)) {
      return usageError(kExportCommand, "%s goes with --history", kExportOptions[option].name);
    }
  }
  if (call.operands.empty()) return usageError(kExportCommand, "missing CONFIG");
  const bool openMetrics = optionGiven(call, kOpenMetricsOption);
  if (csv && openMetrics) {
    return usageError(kExportCommand, "--csv and --openmetrics exclude each other");
  }
  for (const size_t option : {kDaysOption, kNoTotalsOption}) {
    if (!csv && optionGiven(call, option)) {
      return usageError(kExportCommand, "%s goes with --csv", kExportOptions[option].name);
    }
  }
  if (!openMetrics && optionGiven(call, kPerNodeOption)) {
    return usageError(kExportCommand, "--per-node goes with --openmetrics");
  }
  auto run = std::make_unique<RunState>();
  MessageSink messages = figureRunMessages();
  OutputFile file;
  if (!startFigureRun(call, "export", figureOptionIndexes(kExportOptions), *run, messages, &file)) {
    return 1;
  }
  Writer out;
  // `file.stream` is filled in by startFigureRun, so the writer can be tied to it only after that
  // has succeeded.
  out.buffer.stream = file.stream;
  const bool totals = !optionGiven(call, kNoTotalsOption);
  const RunSettings& settings = run->settings;
  const RunCounts& counts = run->counts;
  if (openMetrics) {
    // Writes to the buffer inside `out`, not around it, so the flush below covers this format as
    // well.
    writeOpenMetrics(out.buffer, settings, counts, run->clock, optionGiven(call, kPerNodeOption));
  } else if (csv && optionGiven(call, kDaysOption)) {
    out.put(daysCsv(settings, counts, run->clock, totals));
  } else if (csv) {
    writeCsv(out, settings, counts, run->clock, totals);
  } else {
    writeJson(out, settings, counts, run->clock, messages);
  }
  // Has to come before finishFigureRun, which deals with the file: text still in the buffer by
  // then would be missing from it.
  out.flush();
  return finishFigureRun(*run, &file);
}

}  // namespace

std::string exportJsonText(const RunSettings& settings, const RunCounts& counts,
                           LocalClock& clock, MessageSink& messages) {
  return writtenText([&](Writer& out) { writeJson(out, settings, counts, clock, messages); });
}

// The CSV with one row per node, with the totals row included in any case.
std::string exportCsvText(const RunSettings& settings, const RunCounts& counts,
                          LocalClock& clock) {
  return writtenText([&](Writer& out) { writeCsv(out, settings, counts, clock, true); });
}

const CommandSpec kExportCommand = {
    "export",
    "[OPTIONS] CONFIG",
    0,
    1,
    "write the figures of Krel's run as JSON, CSV or OpenMetrics",
    "Runs Krel's phases for the configuration file CONFIG (the configuration,\n"
    "the log, the percentages, the node sort and the totals) and writes the\n"
    "run's figures instead of the report: as one JSON object (the default;\n"
    "export.schema.json describes it), as CSV with one row per node (with\n"
    "--days, per work window of the period) and a last row '*' of totals,\n"
    "each row ending with the period's bounds, or as OpenMetrics text for a\n"
    "monitoring system. Krel's messages go to standard error; the JSON lists\n"
    "them too. The template and the statfile are checked as Krel checks them\n"
    "but not used, and FILE may not be CONFIG, the log, the template or the\n"
    "statfile. With --history DB (and no CONFIG) it writes the windows that\n"
    "krel-log history stored in DB, from --from to --to: as JSON, their days\n"
    "and each node's figures over them, or with --csv as the day CSV.\n",
    kExportOptions,
    std::size(kExportOptions),
    exportCommand,
};
