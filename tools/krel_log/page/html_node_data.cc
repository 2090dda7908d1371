// The data the page's script reads: each node's figures by work window and
// its last contact (the node's own view), and the pieces of export's JSON
// and CSV (the downloads). Both are JSON data blocks, which the browser
// does not run.
#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "page/html_sections.h"
#include "report/figures.h"

namespace {

constexpr int kMarks = static_cast<int>(TimelineMark::kCrash) + 1;

// `text` as a JSON string: the quote, the backslash and the control
// characters escaped, and '<', so that no "</script" ends the block;
// other bytes (UTF-8) as they are.
void appendBlockString(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<') {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A window's figures of a node as its row of the list shows them.
NodeLineFigures windowFigures(const NodeDayRow& row) {
  NodeStats stats;
  for (size_t k = 0; k < kNodeCounterCount; ++k) stats.*kNodeCounters[k].field = row.counters[k];
  return nodeLineFigures(stats);
}

}  // namespace

void appendNodeId(std::string& out, const NodeAddress& address) {
  out += "node-";
  appendInt(out, address.zone);
  out += '-';
  appendInt(out, address.net);
  out += '-';
  appendInt(out, address.node);
  out += '-';
  appendInt(out, address.point);
}

void appendNodeDays(PageWriter& writer, const RunCounts& counts, LocalClock& clock) {
  std::string& out = writer.piece;
  const int32_t nodes = figureNodeCount(counts);
  const int32_t days = figureDayCount(counts);
  std::unordered_map<uint64_t, int32_t> indexOf;
  indexOf.reserve(static_cast<size_t>(nodes));
  for (int32_t i = 0; i < nodes; ++i) {
    indexOf.emplace(addressKey(nodeAddress(counts.nodeTable[static_cast<size_t>(i)])), i);
  }
  // Each node's windows, in order.
  std::vector<std::vector<std::pair<uint32_t, const NodeDayRow*>>> rows(
      static_cast<size_t>(nodes));
  for (const auto& [key, row] : counts.days.nodeRows) {
    const auto found = indexOf.find(key.address);
    if (found == indexOf.end() || key.window >= static_cast<uint32_t>(days)) continue;
    rows[static_cast<size_t>(found->second)].emplace_back(key.window, &row);
  }
  out += "<script type=\"application/json\" id=\"node-days\">{\"dates\":[";
  for (int32_t d = 0; d < days; ++d) {
    if (d != 0) out += ',';
    appendBlockString(out, dayBounds(counts, clock, d).date);
  }
  out += "],\"nodes\":[";
  for (int32_t i = 0; i < nodes; ++i) {
    auto& windows = rows[static_cast<size_t>(i)];
    std::sort(windows.begin(), windows.end());
    out += i == 0 ? "[" : ",[";
    for (size_t w = 0; w < windows.size(); ++w) {
      const NodeDayRow& row = *windows[w].second;
      const NodeLineFigures line = windowFigures(row);
      const uint64_t values[] = {windows[w].first,         line.ins,          line.outs,
                                 line.received + line.sent, line.onlineSeconds, row.crashMarks};
      for (size_t v = 0; v < std::size(values); ++v) {
        if (w != 0 || v != 0) out += ',';
        out += std::to_string(values[v]);
      }
    }
    if (!windows.empty()) {
      // To the minute, without the offset that the page's times give.
      char last[32];
      formatLocalMoment(clock, windows.back().second->lastContact, last, sizeof last);
      last[10] = ' ';
      out += ",\"";
      out.append(last, 16);
      out += '"';
    }
    out += ']';
    if (i % 256 == 255) writer.passPiece();
  }
  out += "]}</script>\n";
  writer.passPiece();
}

void appendExportData(PageWriter& writer, const RunSettings& settings, const RunCounts& counts,
                      const std::string& json, const std::string& csv) {
  std::string& out = writer.piece;
  const int32_t nodes = figureNodeCount(counts);
  // The JSON's nodes, one a line, are what the script writes again from
  // the CSV's rows and the time lines below; the rest is carried whole.
  constexpr std::string_view kNodesKey = "\"nodes\": [";
  constexpr std::string_view kMessagesKey = ",\n  \"messages\": [";
  const size_t nodesAt = json.find(kNodesKey);
  const size_t messagesAt = json.rfind(kMessagesKey);
  if (nodesAt == std::string::npos || messagesAt == std::string::npos || messagesAt < nodesAt) {
    return;  // no export to offer
  }
  // The CSV's rows end in the same period columns: carried once.
  const size_t headerEnd = csv.find("\r\n");
  if (headerEnd == std::string::npos) return;
  const size_t firstRowEnd = csv.find("\r\n", headerEnd + 2);  // the totals' row at least
  if (firstRowEnd == std::string::npos) return;
  const size_t periodAt = csv.rfind(',', csv.rfind(',', firstRowEnd - 1) - 1);
  const std::string period = csv.substr(periodAt, firstRowEnd - periodAt);
  out += "<script type=\"application/json\" id=\"export-data\">{\"json_head\":";
  appendBlockString(out, std::string_view(json).substr(0, nodesAt + kNodesKey.size()));
  out += ",\"json_tail\":";
  appendBlockString(out, std::string_view(json).substr(messagesAt));
  out += ",\"csv_header\":";
  appendBlockString(out, std::string_view(csv).substr(0, headerEnd));
  out += ",\"csv_period\":";
  appendBlockString(out, period);
  out += ",\"marks\":[";
  for (int m = 0; m < kMarks; ++m) {
    if (m != 0) out += ',';
    appendBlockString(out, timelineMarkName(static_cast<TimelineMark>(m)));
  }
  const int slots = figureSlots(settings);
  out += "],\"slots\":";
  appendInt(out, slots);
  out += ",\"timelines\":[";
  static_assert(kMarks * kMarks <= 26, "two marks in one letter");
  for (int32_t i = 0; i < nodes; ++i) {
    out += i == 0 ? "\"" : ",\"";
    const NodeStats& node = counts.nodeTable[static_cast<size_t>(i)];
    // Runs of one letter as the letter and their length.
    char run = 0;
    int length = 0;
    const int pairs = (slots + 1) / 2;
    for (int pair = 0; pair <= pairs; ++pair) {
      const int slot = 2 * pair;
      char letter = 0;  // none: the end of the line
      if (pair < pairs) {
        const int first = static_cast<int>(timelineMark(node, slot));
        const int second = slot + 1 < slots ? static_cast<int>(timelineMark(node, slot + 1)) : 0;
        letter = static_cast<char>('A' + first * kMarks + second);
      }
      if (letter == run) {
        ++length;
        continue;
      }
      if (length > 1) appendInt(out, length);
      if (letter != 0) out += letter;
      run = letter;
      length = 1;
    }
    out += '"';
    if (i % 256 == 255) writer.passPiece();
  }
  out += "],\"csv_rows\":[";
  // Every row but the header, without its period columns.
  for (size_t at = headerEnd + 2; at < csv.size();) {
    const size_t end = csv.find("\r\n", at);
    out += at == headerEnd + 2 ? "" : ",";
    // The address parts that follow the address are the script's to
    // write again from it.
    const std::string_view row = std::string_view(csv).substr(at, end - at - period.size());
    const size_t address = row.find(',');
    size_t figures = address;
    for (int part = 0; part < 4 && figures != std::string_view::npos; ++part) {
      figures = row.find(',', figures + 1);
    }
    appendBlockString(out, std::string(row.substr(0, address)) +
                               std::string(row.substr(std::min(figures, row.size()))));
    at = end + 2;
    writer.passPiece();
  }
  out += ']';
  out += "}</script>\n";
  writer.passPiece();
}

void appendNodeView(std::string& out) {
  out += "<section id=\"node-view\" hidden><h2 id=\"node-view-title\" tabindex=\"-1\">Node</h2>"
         "<p id=\"node-view-last\"></p><div id=\"node-view-line\" class=\"view-line\"></div>"
         "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"The node's figures "
         "by day\"><table class=\"nodes\" id=\"node-view-days\"><caption class=\"sr\">The "
         "node's figures in each work window it had a session in</caption><thead><tr>"
         "<th scope=\"col\">Day</th><th scope=\"col\">In</th><th scope=\"col\">Out</th>"
         "<th scope=\"col\">Traffic (bytes)</th>"
         "<th scope=\"col\">On line</th><th scope=\"col\">CRASH marks</th></tr></thead>"
         "</table></div><p><a href=\"#nodes\">Back to all nodes</a></p>"
         "</section>";
}

void appendDownloads(std::string& out) {
  out += "<p id=\"downloads\" hidden>The run's data, as krel-log export writes it: "
         "<a id=\"download-json\" href=\"#downloads\" download=\"krel-export.json\">JSON</a>, "
         "<a id=\"download-csv\" href=\"#downloads\" download=\"krel-export.csv\">CSV</a>.</p>";
}
