// The page's table of the busiest nodes, which stays short however many
// nodes the station has.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "page/html_charts.h"
#include "page/html_sections.h"
#include "report/figures.h"

namespace {

// Ranking and the total both use this sum, and the table's rows add the same two fields, so order,
// shares and sizes agree.
uint64_t trafficOf(const NodeStats& node) {
  const NodeLineFigures line = nodeLineFigures(node);
  return line.received + line.sent;
}

// Tenths of a percent of `part` in `whole`, rounded down, the bar's
// length; 0 of nothing.
uint64_t shareTenths(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0;
  // Multiplying first keeps the precision and can't overflow up to this bound: 250 of 1000 gives
  // 250 tenths, or 25%. Beyond it the whole is divided first, which loses next to nothing at that
  // size.
  if (part <= UINT64_MAX / 1000) return part * 1000 / whole;
  return part / (whole / 1000);  // past 18 PB: whole >= part >= 1000
}

}  // namespace

// Pairs each node's traffic with its index and sorts only as many places as are kept, so a long
// node table isn't sorted in full.
std::vector<int32_t> busiestNodes(const RunCounts& counts) {
  const int32_t nodes = figureNodeCount(counts);
  std::vector<std::pair<uint64_t, int32_t>> order;
  order.reserve(static_cast<size_t>(nodes));
  for (int32_t i = 0; i < nodes; ++i) order.emplace_back(trafficOf(counts.nodeTable[i]), i);
  const size_t kept = std::min<size_t>(order.size(), kBusiestNodes);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(kept), order.end(),
                    [](const auto& a, const auto& b) {
                      // The index settles ties, since partial_sort doesn't keep equal elements in
                      // order. Traffic of 5, 9 and 9 at indices 0, 1 and 2 gives 1, 2, 0.
                      return a.first != b.first ? a.first > b.first : a.second < b.second;
                    });
  std::vector<int32_t> busiest;
  for (size_t i = 0; i < kept; ++i) busiest.push_back(order[i].second);
  return busiest;
}

// Counts slots 0 to slots - 1, so `slots` must be the slot count of the run's settings, as
// appendTopNodes passes it.
int32_t crashMarkCount(const NodeStats& node, int slots) {
  int32_t count = 0;
  for (int slot = 0; slot < slots; ++slot) {
    if (timelineMark(node, slot) == TimelineMark::kCrash) ++count;
  }
  return count;
}

// The indices in `busiest` must come from the same `counts`, as they are used on its node table
// without a check.
void appendTopNodes(std::string& out, const RunSettings& settings, const RunCounts& counts,
                    const std::vector<int32_t>& busiest) {
  const int32_t nodes = figureNodeCount(counts);
  out += "<section id=\"top-nodes\"><h2>Busiest nodes</h2><p>";
  if (busiest.empty()) {
    out += kNoNodeText;
    out += "</p></section>";
    return;
  }
  out += "The ";
  appendCount(out, static_cast<int64_t>(busiest.size()));
  out += " of the ";
  appendCount(out, nodes);
  out += nodes == 1 ? " node" : " nodes";
  out += " with the most traffic (received and sent); each address leads to its row in "
         "<a href=\"#nodes\">All nodes</a>. The share is of all nodes' traffic; CRASH "
         "marks count the slots of the time line with one.</p>"
         "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"Busiest nodes\">"
         "<table class=\"top\"><caption class=\"sr\">The busiest nodes by traffic</caption>"
         "<thead><tr><th scope=\"col\">Address</th><th scope=\"col\">Traffic</th>"
         "<th scope=\"col\">Share</th><th scope=\"col\">Sessions</th>"
         "<th scope=\"col\">On line</th><th scope=\"col\">CRASH marks</th></tr></thead><tbody>";
  // Sums every node, not just those listed, so the shares in the table can add up to less than
  // 100%.
  uint64_t all = 0;
  for (int32_t i = 0; i < nodes; ++i) all += trafficOf(counts.nodeTable[i]);
  const int slots = figureSlots(settings);
  for (const int32_t i : busiest) {
    const NodeStats& node = counts.nodeTable[i];
    const NodeLineFigures line = nodeLineFigures(node);
    const uint64_t traffic = line.received + line.sent;
    const uint64_t tenths = shareTenths(traffic, all);
    char address[32];
    const int length = formatNodeAddress(node, address, sizeof address);
    out += "<tr><th scope=\"row\"><a href=\"#";
    // The link works only because the node's row in the full list takes its id from the same
    // function.
    appendNodeId(out, nodeAddress(node));
    out += "\">";
    out.append(address, static_cast<size_t>(length));
    out += "</a></th><td>";
    appendFigure(out, static_cast<int64_t>(traffic), Format::kSize);
    out += "</td><td class=\"share\"><svg class=\"bar\" viewBox=\"0 0 1000 10\" "
           "preserveAspectRatio=\"none\" aria-hidden=\"true\"><rect width=\"";
    // The viewBox is 1000 units wide, so tenths of a percent serve directly as the width: 250
    // fills a quarter of the bar. A width attribute is used because the page's policy would block
    // an inline style.
    appendInt(out, static_cast<int64_t>(tenths));
    out += "\" height=\"10\"/></svg> ";
    // The written share is worked out from the exact byte counts, not from the rounded tenths of
    // the bar.
    appendShare(out, traffic, all);
    out += "</td><td>";
    appendCount(out, static_cast<int64_t>(line.ins + line.outs));
    out += "</td><td>";
    appendFigure(out, static_cast<int64_t>(line.onlineSeconds), Format::kTime);
    out += "</td><td>";
    appendCount(out, crashMarkCount(node, slots));
    out += "</td></tr>";
  }
  out += "</tbody></table></div></section>";
}
