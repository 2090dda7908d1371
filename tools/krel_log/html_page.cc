/*
 * Turns a finished run into one self-contained HTML page with its style, script and SVG inline.
 * writeHtmlPage calls the section helpers in the order of the page; they append to one shared
 * string, which goes to the output buffer after each node row and once more at the end, before the
 * flush. The order of calls is therefore the order of the text, and a helper that opens an element
 * leaves the string ready for the next. The node table must already be in address order, because
 * the zone totals are found by comparing neighbours.
 */
#include "html_page.h"

#include <charconv>
#include <cstring>
#include <iterator>

#include "html_charts.h"
#include "report/figures.h"
#include "report/output_buffer.h"
#include "report/patterns.h"
#include "report/values.h"  // timeText, sizeText
#include "stats/postprocess.h"

namespace {

// Colours keep their meaning for colour-blind readers (the Okabe-Ito
// palette, grey for External); every second series in the stack is also
// hatched, and the time lines tell their cells apart by place and height.
constexpr const char kStyle[] = R"(:root{color-scheme:light dark;--fg:#1b1b1b;--bg:#fff;
--muted:#555;--rule:#ccc;--panel:#f3f3f3;--grid:#d9d9d9;--tick:#e3e3e3;--hatch:rgba(255,255,255,.55);
--answer:#e69f00;--dial:#56b4e9;--incoming:#0072b2;--outgoing:#009e73;--terminal:#f0e442;
--bbs:#cc79a7;--external:#8c8c8c;--window:#fff4c8;--bad0:#eee;--bad1:#fdd0a2;--bad2:#fd8d3c;
--bad3:#d94801;--bad4:#7f2704;--half:#6aaed6;--full:#08519c;--crash:#d55e00;--note:#fff0d6}
@media (prefers-color-scheme:dark){:root{--fg:#e8e8e8;--bg:#151515;--muted:#aaa;--rule:#444;
--panel:#222;--grid:#3a3a3a;--tick:#2c2c2c;--hatch:rgba(0,0,0,.45);--incoming:#3d9be0;
--window:#3b3520;--bad0:#2a2a2a;--bad1:#6b3a12;--bad2:#b35a14;--bad3:#ee7d2b;--bad4:#ffc38a;
--half:#3f77a6;--full:#9fd0f5;--crash:#ff8c42;--note:#3b2e16}}
*{box-sizing:border-box}
body{margin:0 auto;padding:1rem 1.25rem 3rem;max-width:64rem;color:var(--fg);background:var(--bg);
font:100%/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","Liberation Sans",sans-serif}
h1{font-size:1.6rem;margin:.5rem 0}h2{font-size:1.25rem;margin:2rem 0 .5rem;
border-bottom:1px solid var(--rule)}h3{font-size:1.05rem;margin:1.25rem 0 .4rem}
.facts{display:grid;grid-template-columns:max-content 1fr;gap:.1rem 1rem;margin:0}
.facts dt{color:var(--muted)}.facts dd{margin:0}
.alert,.note{background:var(--note);padding:.5rem .75rem;border-left:4px solid var(--crash)}
table{border-collapse:collapse;font-variant-numeric:tabular-nums}
th,td{padding:.15rem .5rem;text-align:right;border-bottom:1px solid var(--rule)}
th{font-weight:600}th:first-child,td:first-child{text-align:left}
thead th{vertical-align:bottom}
.figures{display:flex;flex-wrap:wrap;gap:1rem 2.5rem;align-items:flex-start}
.chart{display:block;width:100%;height:auto}
.chart text{font-size:11px;fill:var(--muted)}.percent text{text-anchor:end}
.hours text{text-anchor:middle}
.grid{stroke:var(--grid);stroke-width:1;fill:none}.tick{stroke:var(--muted);stroke-width:1}
.window{fill:var(--window)}
.s-answer{fill:url(#hatch-answer)}.s-dial{fill:var(--dial)}
.s-incoming{fill:url(#hatch-incoming)}.s-outgoing{fill:var(--outgoing)}
.s-terminal{fill:url(#hatch-terminal)}.s-bbs{fill:var(--bbs)}.s-external{fill:var(--external)}
.hatch path{stroke:var(--hatch);stroke-width:1.5}
.bad0{fill:var(--bad0)}.bad1{fill:var(--bad1)}.bad2{fill:var(--bad2)}.bad3{fill:var(--bad3)}
.bad4{fill:var(--bad4)}
.legend{list-style:none;padding:0;margin:.5rem 0;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
.legend li{display:flex;align-items:center;gap:.35rem}
.swatch{width:1rem;height:1rem;border:1px solid var(--rule)}
.tl{display:block;width:100%;height:.8rem;background:var(--panel) repeating-linear-gradient(90deg,
var(--grid) 0 1px,transparent 1px 4.16667%)}
.tl path{fill:none;stroke-width:3}.tl .h{stroke:var(--half)}.tl .f{stroke:var(--full)}
.tl .x{stroke:var(--crash);stroke-width:4}
.tl-axis{display:grid;grid-template-columns:repeat(8,1fr);font-weight:400;font-size:.75rem;
color:var(--muted);text-align:left}
.nodes{width:100%;table-layout:fixed}.nodes col.addr{width:9.5em}.nodes col.num{width:5.2em}
.nodes col.time{width:5.5em}.nodes col.wide{width:8em}
.nodes td:last-child{padding-top:.3rem;padding-bottom:.3rem}
.nodes th button{font:inherit;color:inherit;background:none;border:0;padding:0;cursor:pointer;
text-decoration:underline dotted}
.nodes th[aria-sort=ascending] button::after{content:" \25B2"}
.nodes th[aria-sort=descending] button::after{content:" \25BC"}
.chunk{content-visibility:auto;contain-intrinsic-size:auto 6900px}
.slots{font-size:.85rem}summary{cursor:pointer;margin:.75rem 0}
.sr{position:absolute;width:1px;height:1px;overflow:hidden;clip:rect(0 0 0 0);white-space:nowrap}
footer{margin-top:2rem;color:var(--muted);font-size:.85rem}
@media print{:root{--fg:#000;--bg:#fff;--muted:#333;--panel:#fff}body{max-width:none;padding:0;
font-size:10pt}*{-webkit-print-color-adjust:exact;print-color-adjust:exact}
h2{break-after:avoid}tr,figure{break-inside:avoid}.nodes th button{text-decoration:none}
details{display:none}}
)";

// Sorts the node table by the clicked column: addresses by their four
// numbers, times and sizes by their value. The page works without it.
constexpr const char kScript[] = R"((function(){var list=document.getElementById("node-list");
if(!list)return;var bodies=list.getElementsByTagName("tbody");
var heads=list.getElementsByTagName("thead")[0].rows[0].cells;
function key(s){var m=s.match(/^(\d+):(\d+)\/(\d+)\.(\d+)$/);if(m)return m.slice(1).map(Number);
m=s.match(/^(\d+):(\d\d):(\d\d)$/);if(m)return[m[1]*3600+m[2]*60+ +m[3]];
m=s.match(/^([\d.]+)([KM]?)$/);if(m)return[m[1]*(m[2]=="M"?1e6:m[2]=="K"?1e3:1)];return[s];}
function cmp(x,y){for(var i=0;i<x.length;i++)if(x[i]!==y[i])return x[i]<y[i]?-1:1;return 0;}
Array.prototype.forEach.call(heads,function(h,c){if(h.classList.contains("nosort"))return;
var n=document.createElement("button");n.type="button";n.textContent=h.textContent;
h.textContent="";h.appendChild(n);n.addEventListener("click",function(){
var up=h.getAttribute("aria-sort")!=="ascending";
Array.prototype.forEach.call(heads,function(x){x.removeAttribute("aria-sort");});
h.setAttribute("aria-sort",up?"ascending":"descending");var rows=[],sizes=[];
Array.prototype.forEach.call(bodies,function(b){sizes.push(b.rows.length);
Array.prototype.forEach.call(b.rows,function(r){rows.push({r:r,k:key(r.cells[c].textContent),i:rows.length});});});
rows.sort(function(x,y){return(up?1:-1)*cmp(x.k,y.k)||x.i-y.i;});var next=0;
Array.prototype.forEach.call(bodies,function(b,j){var f=document.createDocumentFragment();
for(var e=next+sizes[j];next<e;next++)f.appendChild(rows[next].r);b.appendChild(f);});});});})();
)";

// Rows in one table of the node list: 600 nodes give tables of 256, 256 and 88 rows. The 6900px in
// the style's .chunk rule is the height a browser assumes for a table it has not laid out yet,
// about 27px a row, so the two numbers belong together.
constexpr int32_t kChunkRows = 256;

// The page's text is composed in `piece` and handed to the output buffer
// (report/output_buffer.h) a row of the node table at a time, so that the
// piece stays small however many nodes there are.
struct PageWriter {
  OutputBuffer file;
  std::string piece;

  // Empties the string in place, so a reference to `piece` stays good across the call; appendNodes
  // and writeHtmlPage both go on appending through theirs.
  void passPiece() {
    writeOutput(file, piece);
    piece.clear();
  }
};

// The longest value, -9223372036854775808, has 20 characters, so 24 are enough. to_chars writes no
// terminating zero, which is why the end it returns marks the end of the text.
void appendInt(std::string& out, int64_t value) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Writes the last two digits of a value that must not be negative: 7 gives "07" and 123 gives
// "23".
void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

// A moment as ISO 8601 local time with its offset (formatLocalMoment),
// shown as "2026-12-16 00:00" in a <time> element.
struct LocalStamp {
  // The accessors cut by position, so the layout must be exactly that of
  // "2026-12-16T00:00:00+01:00": the date fills places 0 to 9, the hour and minute 11 to 15, and
  // the offset starts at 19. A text shorter than a start position makes substr throw. The views
  // point into this string and must not outlive the stamp.
  std::string iso;
  std::string_view date() const { return std::string_view(iso).substr(0, 10); }
  std::string_view time() const { return std::string_view(iso).substr(11, 5); }
  std::string_view offset() const { return std::string_view(iso).substr(19); }
};

LocalStamp stampOf(const char* iso) { return LocalStamp{iso}; }

// The attribute gets the full text and the reader a shorter one: "2026-12-16T00:00:00+01:00" is
// shown as "2026-12-16 00:00 (UTC+01:00)", without its seconds.
void appendTimeElement(std::string& out, const LocalStamp& s) {
  out += "<time datetime=\"";
  out += s.iso;
  out += "\">";
  out += s.date();
  out += ' ';
  out += s.time();
  out += "</time> (UTC";
  out += s.offset();
  out += ')';
}

enum class Format { kInt, kTime, kSize, kPercent };

// Counters arrive as int64_t so that one type serves all formats. For times and sizes the cast
// back to uint64_t restores the counter's original value, whereas kInt and kPercent print the
// signed number as it is. The text is appended by its length, without looking for a terminating
// zero.
void appendFigure(std::string& out, int64_t value, Format format) {
  char text[kTimeTextSize > kSizeTextSize ? kTimeTextSize : kSizeTextSize];
  size_t length = 0;
  switch (format) {
    case Format::kInt:
    case Format::kPercent:
      length = static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
      break;
    case Format::kTime:
      length = timeText(static_cast<uint64_t>(value), true, text);
      break;
    case Format::kSize:
      length = sizeText(static_cast<uint64_t>(value), text);
      break;
  }
  out.append(text, length);
  if (format == Format::kPercent) out += '%';
}

// A figure cell of the global tables: the text in the report's format, and
// the exact value itself for programs that read the page.
void appendFigureCell(std::string& out, int64_t value, Format format) {
  out += "<td data-value=\"";
  appendInt(out, value);
  out += "\">";
  appendFigure(out, value, format);
  out += "</td>";
}

// A row of a global table: its label and one to three figures, exact. The
// figures are signed as the page has always shown them.
struct FigureRow {
  const char* label;
  int columns;
  int64_t values[3];
  Format format;
};

// The two values not named here become zero, and a column count of 1 keeps them out of the table.
FigureRow oneFigure(const char* label, uint64_t value, Format format) {
  return {label, 1, {static_cast<int64_t>(value)}, format};
}

FigureRow twoWayFigure(const char* label, const TwoWayFigure& figure, Format format) {
  return {label,
          3,
          {static_cast<int64_t>(figure.in), static_cast<int64_t>(figure.out),
           static_cast<int64_t>(figure.both)},
          format};
}

// `heads` may be null for a table without a head row. Otherwise up to three headings are read, and
// a null pointer ends them early; an array of exactly three needs no null, because the index is
// tested first. The empty first cell stands above the row labels. Caption, headings and labels are
// written unescaped, so they must be plain literals without markup characters.
void appendFigureTable(std::string& out, const char* caption, const char* const heads[],
                       const FigureRow* rows, size_t rowCount) {
  out += "<table><caption class=\"sr\">";
  out += caption;
  out += "</caption>";
  if (heads != nullptr) {
    out += "<thead><tr><td></td>";
    for (int c = 0; c < 3 && heads[c] != nullptr; ++c) {
      out += "<th scope=\"col\">";
      out += heads[c];
      out += "</th>";
    }
    out += "</tr></thead>";
  }
  out += "<tbody>";
  for (size_t r = 0; r < rowCount; ++r) {
    out += "<tr><th scope=\"row\">";
    out += rows[r].label;
    out += "</th>";
    for (int c = 0; c < rows[r].columns; ++c) {
      appendFigureCell(out, rows[r].values[c], rows[r].format);
    }
    out += "</tr>";
  }
  out += "</tbody></table>";
}

// The figures of the example template's first lines, in its rows.
void appendGlobalFigures(std::string& out, const RunState& run) {
  const CallFigures calls = callFigures(run);
  // The two shares are written straight into the row because oneFigure takes an unsigned counter.
  // They are whole percentages already; the format just adds the sign.
  const FigureRow callRows[] = {
      oneFigure("Numbers dialled", calls.dials, Format::kInt),
      oneFigure("Calls answered", calls.answers, Format::kInt),
      oneFigure("Line busy", calls.busySeconds, Format::kTime),
      oneFigure("On line", calls.onlineSeconds, Format::kTime),
      {"Answered share", 1, {calls.answeredShare}, Format::kPercent},
      {"On-line share", 1, {calls.onlineShare}, Format::kPercent},
  };
  static const char* const kSessionHeads[] = {"Incoming", "Outgoing", "Total"};
  const SessionFigures sessions = sessionFigures(run);
  const FigureRow sessionRows[] = {
      twoWayFigure("Sessions", sessions.sessions, Format::kInt),
      twoWayFigure("Time on line", sessions.onlineSeconds, Format::kTime),
  };
  static const char* const kTrafficHeads[] = {"Received", "Sent", "Total"};
  const TrafficFigures traffic = trafficFigures(run);
  const FigureRow trafficRows[] = {
      twoWayFigure("Mail", traffic.mail, Format::kSize),
      twoWayFigure("Echo mail", traffic.echo, Format::kSize),
      twoWayFigure("Files", traffic.files, Format::kSize),
      twoWayFigure("All", traffic.all, Format::kSize),
  };
  out += "<section id=\"figures\"><h2>Calls, sessions and traffic</h2><div class=\"figures\">";
  appendFigureTable(out, "Calls and line", nullptr, callRows, std::size(callRows));
  appendFigureTable(out, "Mail sessions", kSessionHeads, sessionRows, std::size(sessionRows));
  appendFigureTable(out, "Traffic", kTrafficHeads, trafficRows, std::size(trafficRows));
  out += "</div></section>";
}

// The hatch patterns that tell neighbouring series apart without colour.
void appendPatterns(std::string& out) {
  // The style fills a hatched series by the id of its pattern, so the three names must match the
  // .s-answer, .s-incoming and .s-terminal rules as well as the colour variables of the same
  // names. Hatching another series needs a name here and a changed fill rule there. The svg has no
  // size and is taken out of the flow, so it leaves no gap at the top of the page.
  out += "<svg width=\"0\" height=\"0\" aria-hidden=\"true\" style=\"position:absolute\"><defs>";
  for (const char* name : {"answer", "incoming", "terminal"}) {
    out += "<pattern id=\"hatch-";
    out += name;
    out += "\" class=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" style=\"fill:var(--";
    out += name;
    out += ")\"/><path d=\"M0 0V6\"/></pattern>";
  }
  out += "</defs></svg>";
}

DayAxis dayAxisOf(const RunState& run) {
  DayAxis axis;
  axis.slotsPerHour = windowFigures(run).slotsPerHour;
  axis.wholeDay = windowFigures(run).wholeDay;
  // Both ends of the window are in minutes since midnight, so 08:30 becomes 8 * 60 + 30 = 510.
  // They are filled in for a whole-day window too, with wholeDay telling the two cases apart.
  axis.windowStart = run.workWindow.start.hour * 60 + run.workWindow.start.minute;
  axis.windowEnd = run.workWindow.end.hour * 60 + run.workWindow.end.minute;
  return axis;
}

// "08:30" of slot `slot`.
void appendSlotStart(std::string& out, int slot, int slotsPerHour) {
  // With two slots an hour, slot 17 gives 17 / 2 = 8 and 17 % 2 * 60 / 2 = 30, hence "08:30". The
  // remainder is multiplied by 60 before the division, since dividing first would cut every part
  // of an hour to zero.
  appendTwoDigits(out, slot / slotsPerHour);
  out += ':';
  appendTwoDigits(out, slot % slotsPerHour * 60 / slotsPerHour);
}

void appendActivity(std::string& out, const RunState& run) {
  const DayAxis axis = dayAxisOf(run);
  const int slots = figureSlots(run);
  out += "<section id=\"activity\"><h2>Line activity by time of day</h2>"
         "<p>The share of each slot's time, over the period's days, that each kind of "
         "activity took; bars may pass 100% where activities overlap.</p>";
  appendBusyLegend(out, axis);
  appendBusyChart(out, run, axis);
  out += "<h3>Answered calls that led to no session</h3>";
  appendBadStrip(out, run);
  out += "<ul class=\"legend\">";
  const char* const kLevels[] = {"1", "2", "3", "4 or more"};
  // Level 0 gets no swatch. The class names made here, bad1 to bad4, are those of the style's fill
  // rules. The temporary string lives until the call returns, so passing its c_str() is sound.
  for (int level = 1; level <= 4; ++level) {
    appendSwatch(out, ("bad" + std::to_string(level)).c_str(), kLevels[level - 1]);
  }
  out += "</ul>";

  // The same figures as text.
  out += "<details><summary>The figures by slot</summary><table class=\"slots\" "
         "id=\"slot-table\"><thead><tr><th scope=\"col\">Slot</th>";
  // The stack is walked from its last entry down to the first. The loop that writes the cells
  // below must run the same way, or the percentages would stand under the wrong headings.
  for (int k = kSeriesFigures - 1; k >= 0; --k) {
    out += "<th scope=\"col\" data-series=\"";
    out += seriesKey(kSeriesStack[k]);
    out += "\">";
    out += seriesName(kSeriesStack[k]);
    out += " %</th>";
  }
  out += "<th scope=\"col\">Bad answers</th></tr></thead><tbody>";
  for (int slot = 0; slot < slots; ++slot) {
    out += "<tr><th scope=\"row\">";
    appendSlotStart(out, slot, axis.slotsPerHour);
    out += "</th>";
    for (int k = kSeriesFigures - 1; k >= 0; --k) {
      out += "<td>";
      appendInt(out, seriesPercent(run, kSeriesStack[k], slot));
      out += "</td>";
    }
    out += "<td>";
    appendInt(out, badAnswerLevel(run, slot));
    out += "</td></tr>";
  }
  out += "</tbody></table></details></section>";
}

// The address as the report writes it, "2:5020/10.0".
void appendAddress(std::string& out, const NodeStats& node) {
  char text[32];
  out.append(text, static_cast<size_t>(formatNodeAddress(node, text, sizeof text)));
}

// In, Out, Received, Sent and On line of a node or a sum of nodes, as the
// example template's node line writes them.
void appendNodeFigures(std::string& out, const NodeStats& node) {
  const NodeLineFigures line = nodeLineFigures(node);
  // The order of this list is the order of the cells and must match the headings in
  // appendNodeTableHead. The cells are not closed, so whoever calls this goes on with a new cell,
  // here the one for the time line.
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
    out += "<td>";
    appendFigure(out, static_cast<int64_t>(column.value), column.format);
  }
}

// The samples repeat the stroke widths of the .tl rules in the style and have to change with them.
// A stroke is centred on its path: an ordinary bar at 2.5 with width 3 covers 1 to 4 of the box,
// while the CRASH bar at 2 with width 4 covers 0 to 4 and so looks taller. Half bars take two of
// the four units across.
void appendLineLegend(std::string& out) {
  out += "<ul class=\"legend\">"
         "<li><svg class=\"swatch\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "d=\"M0 2.5h2\" style=\"stroke:var(--half);stroke-width:3\"/></svg>"
         "First part of a slot</li>"
         "<li><svg class=\"swatch\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "d=\"M2 2.5h2\" style=\"stroke:var(--half);stroke-width:3\"/></svg>"
         "Last part of a slot</li>"
         "<li><svg class=\"swatch\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "d=\"M0 2.5h4\" style=\"stroke:var(--full);stroke-width:3\"/></svg>"
         "Whole slot, or both parts</li>"
         "<li><svg class=\"swatch\" viewBox=\"0 0 4 4\" aria-hidden=\"true\"><path "
         "d=\"M0 2h4\" style=\"stroke:var(--crash);stroke-width:4\"/></svg>"
         "Called in again within the CRASH time (taller)</li></ul>";
}

// The tables have a fixed layout, so their widths come from these columns and not from the cells.
// Each chunk of the node list is a table of its own and needs the same group for its columns to
// line up with the first. The last column has no width and takes what is left for the time line.
// `count` adds the column that the totals table has for its number of nodes.
void appendNodeColumns(std::string& out, bool count) {
  out += "<colgroup><col class=\"addr\">";
  if (count) out += "<col class=\"num\">";
  out += "<col class=\"num\"><col class=\"num\"><col class=\"num\"><col class=\"num\">"
         "<col class=\"time\"><col></colgroup>";
}

void appendNodeTableHead(std::string& out, const char* first, bool count) {
  appendNodeColumns(out, count);
  out += "<thead><tr><th scope=\"col\">";
  out += first;
  out += "</th>";
  if (count) out += "<th scope=\"col\">Nodes</th>";
  // The "nosort" class makes the script pass over the time line, which has no value to sort by.
  // The script finds a cell by the position of its heading, so headings and cells must stay in
  // step.
  out += "<th scope=\"col\">In</th><th scope=\"col\">Out</th><th scope=\"col\">Received</th>"
         "<th scope=\"col\">Sent</th><th scope=\"col\">On line</th>"
         "<th scope=\"col\" class=\"nosort\"><span class=\"sr\">Time line</span>";
  appendLineAxis(out);
  out += "</th></tr></thead>";
}

// The sum of the nodes that `pattern` matches, with their merged line, as
// the TotalGraph tag builds it.
struct PatternSum {
  NodeStats totals;
  int32_t count = 0;
};

void sumPattern(const RunState& run, const AddressPattern& pattern, PatternSum& sum) {
  // Starting from blank values lets a sum be used again. The line has to be set after this
  // assignment, which would otherwise wipe it, and before the first merge adds a node's line to
  // it.
  sum.totals = NodeStats{};
  sum.totals.line = newBlankLine();
  sum.count = 0;
  for (int32_t i = 0; i < figureNodeCount(run); ++i) {
    if (!matchAddressPattern(pattern, run.nodeTable[i])) continue;
    ++sum.count;
    mergeNodeStats(run.nodeTable[i], sum.totals);
  }
}

void appendTotalRow(std::string& out, const RunState& run, const char* patternText,
                    const std::string& label) {
  AddressPattern pattern;
  // No row is written for a pattern that does not parse or that matches no node, so a run without
  // points simply has no "Points" row.
  if (!parseAddressPattern(patternText, &pattern)) return;
  PatternSum sum;
  sumPattern(run, pattern, sum);
  if (sum.count == 0) return;
  out += "<tr><td>";
  appendHtmlText(out, label);
  out += "<td>";
  appendInt(out, sum.count);
  appendNodeFigures(out, sum.totals);
  out += "<td>";
  appendLineStrip(out, sum.totals, figureSlots(run));
  out += '\n';
}

void appendNodes(PageWriter& writer, const RunState& run) {
  std::string& out = writer.piece;
  const int32_t nodes = figureNodeCount(run);
  out += "<section id=\"nodes\"><h2>Nodes</h2><p>";
  appendInt(out, nodes);
  out += nodes == 1 ? " node" : " nodes";
  out += " called or called in. Each time line runs over the whole day, a grid line "
         "every hour.</p>";
  // With no nodes both the list and the totals are left out. The script looks for the list by its
  // id and stops at once when it is not there.
  if (nodes == 0) {
    out += "</section>";
    return;
  }
  appendLineLegend(out);
  // Rows in tables of kChunkRows that the browser lays out only when they
  // come into view (content-visibility), so that a large table opens at once;
  // the first also holds the column heads, and all share their columns.
  out += "<div id=\"node-list\"><table class=\"nodes\"><caption class=\"sr\">Nodes in "
         "address order; the buttons in the head sort the table</caption>";
  appendNodeTableHead(out, "Address", false);
  out += "<tbody>\n";
  const int slots = figureSlots(run);
  for (int32_t i = 0; i < nodes; ++i) {
    if (i != 0 && i % kChunkRows == 0) {
      // The first table stands directly in the list, while later ones are each wrapped in a chunk.
      // Row 256 therefore closes just a table, and row 512 closes a table and its wrapper.
      out += i == kChunkRows ? "</tbody></table>" : "</tbody></table></div>";
      out += "\n<div class=\"chunk\"><table class=\"nodes\">";
      appendNodeColumns(out, false);
      out += "<tbody>\n";
    }
    const NodeStats& node = run.nodeTable[i];
    // Cells and rows end where the next begins.
    out += "<tr><td>";
    appendAddress(out, node);
    appendNodeFigures(out, node);
    out += "<td>";
    appendLineStrip(out, node, slots);
    out += '\n';
    // The first call also hands over everything composed before the node list. From then on the
    // string holds one row at a time, apart from the tags between two chunks.
    writer.passPiece();
  }
  out += "</tbody></table>";
  // A wrapper is open exactly when the loop reached row 256, which takes at least 257 nodes; with
  // 256 there is still just the first table.
  if (nodes > kChunkRows) out += "</div>";
  out += "</div>";

  // The totals as the example template gives them: points, each zone, all.
  out += "<h3>Totals</h3><table class=\"nodes\" id=\"total-table\"><caption class=\"sr\">"
         "Totals of the nodes by zone</caption>";
  appendNodeTableHead(out, "Group", true);
  out += "<tbody>";
  // The rows overlap, since the last one counts the nodes of the zone rows again, so the columns
  // are not meant to be added up.
  appendTotalRow(out, run, "*:*/*.!", "Points");
  for (int32_t i = 0; i < nodes; ++i) {
    const int32_t zone = run.nodeTable[i].zone;
    // A zone gets its row at its first node: zones 1, 2, 2, 5 give rows for 1, 2 and 5. This holds
    // because the table is sorted; a zone split in two places would be listed twice. Every row
    // goes through all nodes again, so the work grows with the number of zones.
    if (i > 0 && run.nodeTable[i - 1].zone == zone) continue;
    std::string pattern = std::to_string(zone) + ":*/*.*";
    appendTotalRow(out, run, pattern.c_str(), "Zone " + std::to_string(zone));
  }
  appendTotalRow(out, run, "*:*/*.*", "All nodes");
  out += "</tbody></table></section>";
}

void appendHeader(std::string& out, RunState& run, const HtmlPage& page) {
  const PeriodFigures period = periodFigures(run);
  const WindowFigures window = windowFigures(run);
  // A moment with its offset takes 25 characters and a terminating zero, which fits. stampOf
  // copies the text, so the stamp does not depend on this buffer.
  char made[32];
  formatLocalMoment(run, page.madeAt, made, sizeof made);
  out += "<header><h1>";
  appendHtmlText(out, page.title);
  out += "</h1><dl class=\"facts\"><dt>Period</dt><dd>";
  appendTimeElement(out, stampOf(period.start));
  out += " to ";
  appendTimeElement(out, stampOf(period.end));
  out += "</dd><dt>Days counted</dt><dd>";
  appendInt(out, period.days);
  out += "</dd><dt>Work window</dt><dd>";
  if (window.wholeDay) {
    out += "the whole day";
  } else {
    out += window.start;
    out += " to ";
    out += window.end;
  }
  out += ", ";
  appendInt(out, window.slotsPerHour);
  out += " slots an hour</dd><dt>Made</dt><dd>";
  appendTimeElement(out, stampOf(made));
  out += " by ";
  appendHtmlText(out, page.generator);
  out += "</dd></dl>";
  // The link needs a target, so this condition must stay the same as the one under which
  // appendMessages writes its section.
  if (!page.messages.empty()) {
    out += "<p class=\"alert\"><a href=\"#messages\">";
    out += page.messages.size() == 1 ? "The run printed a message" : "The run printed messages";
    out += "</a>: the figures may be incomplete.</p>";
  }
  out += "</header>";
}

void appendMessages(std::string& out, const HtmlPage& page) {
  if (page.messages.empty()) return;
  out += "<section id=\"messages\" class=\"note\" role=\"note\"><h2>Messages of the run</h2><ul>";
  for (const std::string& message : page.messages) {
    out += "<li>";
    // Messages are passed as CP437 bytes, unlike the title and the generator, which use the
    // function's default. Without the argument, characters outside ASCII would be read in the
    // wrong encoding.
    appendHtmlText(out, message, TextBytes::kCp437);
    out += "</li>";
  }
  // Messages beyond those kept are given as a number in a last list entry, so the list does not
  // pass for complete.
  if (page.messagesNotKept != 0) {
    out += "<li>(";
    appendInt(out, static_cast<int64_t>(page.messagesNotKept));
    out += " more messages, as on standard error)</li>";
  }
  out += "</ul></section>";
}

}  // namespace

void writeHtmlPage(RunState& run, const HtmlPage& page, FILE* out) {
  PageWriter writer;
  // The stream must be set before the first piece is passed on, which happens inside appendNodes.
  writer.file.stream = out;
  std::string& text = writer.piece;
  // Room for the style and the sections ahead of the first node row, which pile up before anything
  // is passed on. It is a starting size and no limit; the string grows when it needs to.
  text.reserve(1 << 16);
  // The policy lets the page load nothing from elsewhere and allows just inline style and script.
  // The swatches and patterns carry style attributes, so they need 'unsafe-inline' as much as the
  // style element does. An image, font or script file added later would be blocked until the
  // policy names it.
  text += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">"
          "<meta name=\"generator\" content=\"";
  appendHtmlText(text, page.generator);
  text += "\"><title>";
  appendHtmlText(text, page.title);
  text += "</title>\n<style>\n";
  text += kStyle;
  text += "</style></head>\n<body>";
  appendPatterns(text);
  appendHeader(text, run, page);
  text += "<main>";
  appendGlobalFigures(text, run);
  appendActivity(text, run);
  // This helper gets the writer because it passes pieces on as it goes. `text` is the same string,
  // so what follows continues right after the totals table.
  appendNodes(writer, run);
  appendMessages(text, page);
  text += "</main><footer>Made by ";
  appendHtmlText(text, page.generator);
  text += " from the station's event log.</footer>\n<script>\n";
  // The script runs as soon as it is read and looks up the node list at once, so it has to come
  // after the list in the page.
  text += kScript;
  text += "</script></body></html>\n";
  // The end of the page is still in the string here, so it must go to the buffer before the buffer
  // is flushed. The stream itself is left open for the caller.
  writer.passPiece();
  flushOutput(writer.file);
}
