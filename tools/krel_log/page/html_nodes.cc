// The page's section of the nodes: a row for each with its time line, and
// the totals by zone.
#include <string>
#include <vector>

#include "page/html_charts.h"
#include "page/html_sections.h"
#include "report/figures.h"
#include "report/patterns.h"
#include "stats/postprocess.h"

namespace {

// How many nodes one table of the list holds: 600 nodes make tables of 256, 256 and 88 rows.
constexpr int32_t kChunkRows = 256;

// The address as the report writes it, "2:5020/10.0".
void appendAddress(std::string& out, const NodeStats& node) {
  char text[32];
  out.append(text, static_cast<size_t>(formatNodeAddress(node, text, sizeof text)));
}

// In, Out, Received, Sent and On line of a node or a sum of nodes, as the
// example template's node line writes them.
void appendNodeFigures(std::string& out, const NodeStats& node) {
  // Serves both the row of a single node and the row of a group, whose sums are held in a
  // NodeStats too.
  const NodeLineFigures line = nodeLineFigures(node);
  // The order of the entries is the order of the cells, and has to match the heads and column
  // classes written by appendNodeTableHead and appendNodeColumns.
  const struct {
    uint64_t value;
    Format format;
  } columns[] = {
      {line.ins, Format::kInt},
      {line.outs, Format::kInt},
      {line.received, Format::kSize},
      {line.sent, Format::kSize},
      {line.onlineSeconds, Format::kTime},
  };
  for (const auto& column : columns) {
    // The cell is left open, as HTML lets the next cell or row end it. What a caller writes after
    // the figures must therefore begin with a new cell.
    out += "<td>";
    appendFigure(out, static_cast<int64_t>(column.value), column.format);
  }
}

// Each key is drawn in a box 4 units wide: the bar from 0 to 2 is the first part of a slot, from 2
// to 4 the last part, and from 0 to 4 the whole.
void appendLineLegend(std::string& out) {
  out += "<ul class=\"legend\">"
         "<li><svg class=\"swatch key\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "class=\"h\" d=\"M0 2.5h2\"/></svg>"
         "First part of a slot</li>"
         "<li><svg class=\"swatch key\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "class=\"h\" d=\"M2 2.5h2\"/></svg>"
         "Last part of a slot</li>"
         "<li><svg class=\"swatch key\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "class=\"f\" d=\"M0 2.5h4\"/></svg>"
         "Whole slot, or both parts</li>"
         "<li><svg class=\"swatch key\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "class=\"x\" d=\"M0 4l2-4l2 4z\"/></svg>"
         "Called in again within the CRASH time (a triangle)</li></ul>";
}

// One column for each cell of a row: the address or group, the number of nodes if count is set,
// four figures, the time on line and the time line. The later tables of the list have no head, so
// this is what gives them the same columns as the first.
void appendNodeColumns(std::string& out, bool count) {
  out += "<colgroup><col class=\"addr\">";
  if (count) out += "<col class=\"num\">";
  out += "<col class=\"num\"><col class=\"num\"><col class=\"num\"><col class=\"num\">"
         "<col class=\"time\"><col></colgroup>";
}

// count must be the same as the rows' layout: true for the groups, which have a cell for their
// number of nodes, false for single nodes.
void appendNodeTableHead(std::string& out, const DayAxis& axis, const char* first, bool count) {
  appendNodeColumns(out, count);
  out += "<thead><tr><th scope=\"col\">";
  out += first;
  out += "</th>";
  if (count) out += "<th scope=\"col\">Nodes</th>";
  out += "<th scope=\"col\">In</th><th scope=\"col\">Out</th><th scope=\"col\">Received</th>"
         "<th scope=\"col\">Sent</th><th scope=\"col\">On line</th>"
         "<th scope=\"col\" class=\"nosort\"><span class=\"sr\">Time line</span>";
  appendLineAxis(out, axis);
  out += "</th></tr></thead>";
}

// The sum of the nodes that `pattern` matches, with their merged line, as
// the TotalGraph tag builds it.
struct PatternSum {
  NodeStats totals;
  int32_t count = 0;
};

// Resets the sum before it adds, so nothing from an earlier use remains. The blank line has to be
// in place before the first merge, and count tells the caller whether a node matched at all.
void sumPattern(const RunCounts& counts, const AddressPattern& pattern, PatternSum& sum) {
  sum.totals = NodeStats{};
  sum.totals.line = newBlankLine();
  sum.count = 0;
  for (int32_t i = 0; i < figureNodeCount(counts); ++i) {
    if (!matchAddressPattern(pattern, counts.nodeTable[i])) continue;
    ++sum.count;
    mergeNodeStats(counts.nodeTable[i], sum.totals);
  }
}

// Walks through all nodes again for its pattern, so the cost of the table is its groups times the
// nodes. A pattern that does not parse writes nothing.
void appendTotalRow(std::string& out, const RunSettings& settings, const RunCounts& counts,
                    const char* patternText, const std::string& label) {
  AddressPattern pattern;
  if (!parseAddressPattern(patternText, &pattern)) return;
  PatternSum sum;
  sumPattern(counts, pattern, sum);
  // A group without nodes gets no row: a run that met no points has no "Points" row.
  if (sum.count == 0) return;
  out += "<tr><td>";
  appendHtmlText(out, label);
  out += "<td>";
  appendCount(out, sum.count);
  appendNodeFigures(out, sum.totals);
  out += "<td>";
  appendLineStrip(out, sum.totals, dayAxisOf(settings));
  out += '\n';
}

}  // namespace

void appendNodeTotals(std::string& out, const RunSettings& settings, const RunCounts& counts) {
  const int32_t nodes = figureNodeCount(counts);
  out += "<h3>Nodes by zone</h3>";
  if (nodes == 0) {
    out += "<p>";
    out += kNoNodeText;
    out += "</p>";
    return;
  }
  // The totals as the example template gives them: points, each zone, all.
  out += "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"Nodes by zone\">"
         "<table class=\"nodes\" id=\"total-table\"><caption class=\"sr\">"
         "Totals of the nodes by zone</caption>";
  appendNodeTableHead(out, dayAxisOf(settings), "Group", true);
  out += "<tbody>";
  // The groups overlap: a point is counted here, in its zone and in "All nodes", so the rows do
  // not add up to the last one.
  appendTotalRow(out, settings, counts, "*:*/*.!", "Points");
  for (int32_t i = 0; i < nodes; ++i) {
    const int32_t zone = nodeAddress(counts.nodeTable[i]).zone;
    // Nodes of one zone stand together in the table, so a zone is new when it differs from that of
    // the node before. Zones 1, 2, 2, 5 give rows at i = 0, 1 and 3; in an unsorted table a zone
    // would come up twice.
    if (i > 0 && nodeAddress(counts.nodeTable[i - 1]).zone == zone) continue;
    std::string pattern = std::to_string(zone) + ":*/*.*";
    appendTotalRow(out, settings, counts, pattern.c_str(), "Zone " + std::to_string(zone));
  }
  appendTotalRow(out, settings, counts, "*:*/*.*", "All nodes");
  out += "</tbody></table></div>";
}

// out stays bound to writer.piece throughout, so what is written after a passPiece goes into that
// same string again. With no nodes the section is closed at once, without filter, legend or list.
void appendNodes(PageWriter& writer, const RunSettings& settings, const RunCounts& counts) {
  std::string& out = writer.piece;
  const int32_t nodes = figureNodeCount(counts);
  out += "<section id=\"nodes\"><h2>All nodes</h2><p>";
  if (nodes == 0) {
    out += kNoNodeText;
    out += "</p></section>";
    return;
  }
  appendCount(out, nodes);
  out += nodes == 1 ? " node" : " nodes";
  out += " called or called in.";
  out += " Here in address order; the busiest in <a href=\"#top-nodes\">Busiest "
         "nodes</a>. Each time line runs over the hours of the work window, as the "
         "report's graphs do, a grid line every hour.</p>";
  out += "<p class=\"print-note\">The list of all nodes is left out of print "
         "(krel-log html --print-all puts it in).</p>"
         "<p id=\"node-filter-box\" class=\"filter\" hidden><label for=\"node-filter\">"
         "Show the nodes of an address pattern</label> <input id=\"node-filter\" type=\"text\" "
         "placeholder=\"2:5020/*.*\" spellcheck=\"false\" autocomplete=\"off\" "
         "aria-describedby=\"node-filter-help\"> <span id=\"node-filter-count\" "
         "role=\"status\"></span><br><small id=\"node-filter-help\">As Krel reads a pattern: "
         "zone:net/node.point, each part * (any), digits (equal) or ! and digits (not "
         "equal); parts not typed yet are any, and net/node needs no zone. A lone number "
         "finds a net or a node, other text the addresses that hold it.</small></p>";
  appendLineLegend(out);
  // Rows in tables of kChunkRows that the browser lays out only when they
  // come into view (content-visibility), so that a large table opens at once;
  // the first also holds the column heads, and all share their columns.
  out += "<div id=\"node-list\" class=\"scroll\" role=\"region\" tabindex=\"0\" "
         "aria-label=\"All nodes\"><table class=\"nodes\"><caption class=\"sr\">Nodes in "
         "address order; the buttons in the head sort the table</caption>";
  // Made once, as the head's hours and the lines of all rows share it.
  const DayAxis axis = dayAxisOf(settings);
  appendNodeTableHead(out, axis, "Address", false);
  out += "<tbody>\n";
  for (int32_t i = 0; i < nodes; ++i) {
    // The first table stands directly in the list, while each later one has a chunk element around
    // it. So at row 256 only a table is closed, and at row 512 a table and its chunk.
    if (i != 0 && i % kChunkRows == 0) {
      out += i == kChunkRows ? "</tbody></table>" : "</tbody></table></div>";
      out += "\n<div class=\"chunk\"><table class=\"nodes\">";
      appendNodeColumns(out, false);
      out += "<tbody>\n";
    }
    const NodeStats& node = counts.nodeTable[i];
    // Cells and rows end where the next begins.
    out += "<tr id=\"";
    // Gives the row an id such as "node-2-5020-10-0", built from zone, net, node and point.
    appendNodeId(out, nodeAddress(node));
    out += "\"><td>";
    appendAddress(out, node);
    appendNodeFigures(out, node);
    out += "<td>";
    appendLineStrip(out, node, axis);
    out += '\n';
    // Passed on after each row, so that the text of a long list does not gather in one piece.
    writer.passPiece();
  }
  out += "</tbody></table>";
  // Closes the last chunk, which exists only if a row 256 was reached: 256 nodes fill the first
  // table and open none, 257 open one.
  if (nodes > kChunkRows) out += "</div>";
  out += "</div></section>";
}
