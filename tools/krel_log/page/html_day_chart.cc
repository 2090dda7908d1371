// The page's chart of days: sessions, traffic and time on line of each day
// as three rows of bars over the dates, and the same figures as a table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "page/html_charts.h"
#include "page/html_sections.h"
#include "text/html_text.h"

namespace {

constexpr const char* kMeasures[3] = {"Sessions", "Traffic", "Time on line"};
constexpr Format kFormats[3] = {Format::kInt, Format::kSize, Format::kTime};

// Chart geometry in the units of its viewBox.
constexpr int kWidth = 760;
constexpr int kLeft = 172;  // "top 999:59:59" at a phone's 24 units
constexpr int kPlot = 580;
constexpr int kBand = 60;    // the height of each measure's row
constexpr int kBarTop = 8;   // room above a row's bars
constexpr int kAxis = 20;    // the dates under the rows
// The room a date under the bars takes: "12-31" at a phone's 24 units is
// about 70 wide. Dates stand at least this far apart, the first one's
// middle at least half of it right of the bars' left edge (clear of the
// measures' names, which end before it) and the last one's as far inside
// the chart's right edge, so that no date overlaps another, a name or the
// edge at any width the page is drawn at.
constexpr int kDateRoom = 72;

// Bars are drawn to a tenth of a unit of the viewBox.
constexpr int kPlaces = 1;

void appendDayTable(std::string& out, const std::vector<PageDay>& rows,
                    const DayChartNames& names) {
  out += "<details><summary>";
  out += names.tableName;
  out += "</summary><div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"";
  out += names.tableName;
  out += "\"><table class=\"slots\" id=\"";
  out += names.tableId;
  out += "\"><thead><tr><th scope=\"col\">Day</th><th scope=\"col\">Sessions</th>"
         "<th scope=\"col\">Traffic</th><th scope=\"col\">On line</th></tr></thead><tbody>";
  for (const PageDay& row : rows) {
    out += "<tr><th scope=\"row\"><time datetime=\"";
    out += row.start;
    out += "\">";
    out += row.date;
    out += "</time></th>";
    for (int m = 0; m < 3; ++m) {
      out += "<td>";
      appendFigure(out, static_cast<int64_t>(row.values[m]), kFormats[m]);
      out += "</td>";
    }
    out += "</tr>";
  }
  out += "</tbody></table></div></details>";
}

}  // namespace

DateLabels dateLabels(int32_t days) {
  DateLabels labels;
  if (days <= 0) return labels;
  const double step = static_cast<double>(kPlot) / days;
  labels.every = std::max(1, static_cast<int>(std::ceil(kDateRoom / step - 1e-9)));
  auto middle = [&](int32_t d) { return kLeft + step * (d + 0.5); };
  while (labels.first < days && middle(labels.first) < kLeft + kDateRoom / 2.0) ++labels.first;
  labels.last = labels.first - labels.every;
  for (int32_t d = labels.first; d < days && middle(d) <= kWidth - kDateRoom / 2.0;
       d += labels.every) {
    labels.last = d;
  }
  return labels;
}

void appendDayChart(std::string& out, const std::vector<PageDay>& rows,
                    const DayChartNames& names) {
  const int32_t days = static_cast<int32_t>(rows.size());
  uint64_t highest[3] = {0, 0, 0};
  for (const PageDay& row : rows) {
    for (int m = 0; m < 3; ++m) highest[m] = std::max(highest[m], row.values[m]);
  }
  if (highest[0] == 0 && highest[1] == 0 && highest[2] == 0) {
    out += "<p class=\"note\">";
    out += names.noSession;
    out += "</p>";
    appendDayTable(out, rows, names);
    return;
  }
  const int height = 3 * kBand + kAxis;
  out += "<svg id=\"";
  out += names.chartId;
  out += "\" class=\"chart days\" viewBox=\"0 0 ";
  appendInt(out, kWidth);
  out += ' ';
  appendInt(out, height);
  out += "\" role=\"img\"><title>";
  out += names.chartTitle;
  out += "</title>";
  const double step = static_cast<double>(kPlot) / days;
  for (int m = 0; m < 3; ++m) {
    const int base = kBand * (m + 1);
    // Two lines a text size apart, so that they stay clear at any size.
    out += "<g class=\"label measure\"><text y=\"";
    appendInt(out, base - kBand + 24);
    out += "\"><tspan x=\"2\">";
    out += kMeasures[m];
    out += "</tspan><tspan x=\"2\" dy=\"1.15em\">top ";
    appendFigure(out, static_cast<int64_t>(highest[m]), kFormats[m]);
    out += "</tspan></text></g><path class=\"grid\" d=\"M";
    appendInt(out, kLeft);
    out += ' ';
    appendInt(out, base);
    out += 'h';
    appendInt(out, kPlot);
    out += "\"/><g class=\"day-bars d";
    appendInt(out, m);
    out += "\">";
    for (int32_t d = 0; d < days; ++d) {
      const PageDay& row = rows[static_cast<size_t>(d)];
      const double barHeight =
          highest[m] == 0 ? 0
                          : static_cast<double>(kBand - kBarTop) *
                                static_cast<double>(row.values[m]) / static_cast<double>(highest[m]);
      out += "<rect x=\"";
      appendDecimal(out, kLeft + step * d + step * 0.15, kPlaces);
      out += "\" y=\"";
      appendDecimal(out, base - barHeight, kPlaces);
      out += "\" width=\"";
      appendDecimal(out, step * 0.7, kPlaces);
      out += "\" height=\"";
      appendDecimal(out, barHeight, kPlaces);
      out += "\" tabindex=\"0\"><title>";
      out += row.date;
      out += ": ";
      appendFigure(out, static_cast<int64_t>(row.values[m]), kFormats[m]);
      out += ' ';
      out += m == 0 ? "sessions" : m == 1 ? "of traffic" : "on line";
      out += "</title></rect>";
    }
    out += "</g>";
  }
  // The dates, as many as have room: "12-19" of every k-th day.
  out += "<g class=\"label hours\">";
  const DateLabels labels = dateLabels(days);
  for (int32_t d = labels.first; d <= labels.last; d += labels.every) {
    out += "<text x=\"";
    appendDecimal(out, kLeft + step * (d + 0.5), kPlaces);
    out += "\" y=\"";
    appendInt(out, 3 * kBand + 14);
    out += "\">";
    out += std::string(rows[static_cast<size_t>(d)].date).substr(5);
    out += "</text>";
  }
  out += "</g></svg>";
  appendReadout(out);
  appendDayTable(out, rows, names);
}
