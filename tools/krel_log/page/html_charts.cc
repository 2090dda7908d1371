#include "page/html_charts.h"

#include <algorithm>
#include <cstdint>

#include "text/figure_text.h"
#include "text/html_text.h"
#include "report/figures.h"
#include "report/graphs.h"

namespace {

// Coordinates are drawn to a hundredth of a unit of the viewBox.
constexpr int kPlaces = 2;

// Busy chart geometry, in the units of its viewBox.
constexpr int kChartWidth = 760;
// The margins hold the labels at a phone's text size, 24 units: "100%" on
// the left, the top one's ascent above the plot, the hours' descent below.
constexpr int kPlotLeft = 76;
constexpr int kPlotWidth = 676;
constexpr int kPlotTop = 20;
constexpr int kPlotHeight = 200;
constexpr int kLabelDrop = 20;  // an hour label's baseline below its ticks
constexpr int kBelowTicks = kLabelDrop + 8;
constexpr int kChartHeight = kPlotTop + kPlotHeight + 4 + kBelowTicks;
constexpr int kStripHeight = 18;

// The left edge of column `column` of `columns`.
double slotX(int column, int columns) {
  return kPlotLeft + static_cast<double>(kPlotWidth) * column / columns;
}

// A closed path of a box from x to x + width and from top to bottom.
void appendBox(std::string& out, double x, double top, double width, double bottom) {
  out += 'M';
  appendDecimal(out, x, kPlaces);
  out += ' ';
  appendDecimal(out, top, kPlaces);
  out += 'h';
  appendDecimal(out, width, kPlaces);
  out += 'V';
  appendDecimal(out, bottom, kPlaces);
  out += 'H';
  appendDecimal(out, x, kPlaces);
  out += 'z';
}

void appendHourTicks(std::string& out, const DayAxis& axis, int top, int bottom, bool labels) {
  const int hours = axis.hours();
  // The last hour may be cut: its tick at the axis's end.
  auto hourX = [&](int hour) {
    return slotX(std::min(hour * axis.slotsPerHour, axis.columns), axis.columns);
  };
  out += "<path class=\"tick\" d=\"";
  for (int hour = 0; hour <= hours; ++hour) {
    out += 'M';
    appendDecimal(out, hourX(hour), kPlaces);
    out += ' ';
    appendInt(out, top);
    out += 'V';
    appendInt(out, bottom);
  }
  out += "\"/>";
  if (!labels) return;
  out += "<g class=\"label hours\">";
  for (int hour = 0; hour < hours; ++hour) {
    out += "<text x=\"";
    appendDecimal(out, (hourX(hour) + hourX(hour + 1)) / 2, kPlaces);
    out += "\" y=\"";
    appendInt(out, bottom + kLabelDrop);
    out += "\">";
    appendInt(out, (axis.firstHour + hour) % 24);
    out += "</text>";
  }
  out += "</g>";
}

// The shaded work window between `top` and `bottom`, in minutes from the
// axis's first hour.
void appendWindow(std::string& out, const DayAxis& axis, int top, int bottom) {
  if (axis.wholeDay) return;
  const double minutes = 60.0 * axis.columns / axis.slotsPerHour;
  const int from = ((axis.windowStart - axis.firstHour * 60) % 1440 + 1440) % 1440;
  int length = ((axis.windowEnd - axis.windowStart) % 1440 + 1440) % 1440;
  if (length == 0) length = 1440;
  const double to = std::min<double>(from + length, minutes);
  if (to <= from) return;
  out += "<path class=\"window\" d=\"";
  const double x = kPlotLeft + kPlotWidth * from / minutes;
  appendBox(out, x, top, kPlotLeft + kPlotWidth * to / minutes - x, bottom);
  out += "\"/>";
}

// The scale's top: the first of 4, 8, 12, 20, 40, 60, 80 and 100 percent,
// then of the hundreds, at or above the highest bar; its quarters are whole.
int chartTop(const RunCounts& counts, const DayAxis& axis) {
  int64_t highest = 0;
  for (int column = 0; column < axis.columns; ++column) {
    int64_t sum = 0;
    for (int k = 0; k < kSeriesFigures; ++k) {
      sum += std::max(seriesPercent(counts, k, axis.slotOf[column]), 0);
    }
    highest = std::max(highest, sum);
  }
  for (int top : {4, 8, 12, 20, 40, 60, 80, 100}) {
    if (highest <= top) return top;
  }
  return static_cast<int>(std::min<int64_t>((highest + 99) / 100 * 100, 1000000000));
}

}  // namespace

DayAxis dayAxisOf(const RunSettings& settings) {
  DayAxis axis;
  const WindowFigures window = windowFigures(settings);
  axis.slotsPerHour = window.slotsPerHour;
  axis.wholeDay = window.wholeDay;
  axis.windowStart = settings.workWindow.start.hour * 60 + settings.workWindow.start.minute;
  axis.windowEnd = settings.workWindow.end.hour * 60 + settings.workWindow.end.minute;
  const int columns = graphColumns(settings);
  if (columns > 0) {
    axis.firstHour = settings.workWindow.start.hour % 24;
    axis.columns = columns;
    for (int c = 0; c < columns; ++c) axis.slotOf[c] = columnSlot(settings, c);
  } else {
    axis.slotsPerHour = std::clamp(axis.slotsPerHour, 1, 6);
    axis.columns = std::min(figureSlots(settings), 144);
    for (int c = 0; c < axis.columns; ++c) axis.slotOf[c] = c;
  }
  return axis;
}

void appendBusyChart(std::string& out, const RunCounts& counts, const DayAxis& axis) {
  const int slots = axis.columns;
  const int top = chartTop(counts, axis);
  const int bottom = kPlotTop + kPlotHeight;
  out += "<svg id=\"series-chart\" class=\"chart busy\" viewBox=\"0 0 ";
  appendInt(out, kChartWidth);
  out += ' ';
  appendInt(out, kChartHeight);
  out += "\" role=\"img\"><title>"
         "Share of each slot of the day taken by each kind of line activity, stacked"
         "</title>";
  appendWindow(out, axis, kPlotTop, bottom);
  // The percentage grid, a line every quarter of the scale.
  out += "<path class=\"grid\" d=\"";
  for (int q = 0; q <= 4; ++q) {
    out += 'M';
    appendInt(out, kPlotLeft);
    out += ' ';
    appendDecimal(out, bottom - kPlotHeight * q / 4.0, kPlaces);
    out += 'h';
    appendInt(out, kPlotWidth);
  }
  out += "\"/><g class=\"label percent\">";
  for (int q = 0; q <= 4; ++q) {
    out += "<text x=\"";
    appendInt(out, kPlotLeft - 4);
    out += "\" y=\"";
    appendDecimal(out, bottom - kPlotHeight * q / 4.0 + 4, kPlaces);
    out += "\">";
    appendInt(out, static_cast<long>(top) * q / 4);
    out += "%</text>";
  }
  out += "</g>";

  // One path per series: a rectangle for each slot where it is not 0.
  const double gap = static_cast<double>(kPlotWidth) / slots * 0.15;
  std::array<int64_t, 145> base{};
  for (const int series : kSeriesStack) {
    out += "<g class=\"series s-";
    out += seriesKey(series);
    out += "\"><title>";
    out += seriesName(series);
    out += "</title><path d=\"";
    for (int slot = 0; slot < slots; ++slot) {
      const int32_t value = seriesPercent(counts, series, axis.slotOf[slot]);
      if (value <= 0) continue;
      const double y0 = bottom - static_cast<double>(kPlotHeight) * base[slot] / top;
      base[slot] += value;
      const double y1 = bottom - static_cast<double>(kPlotHeight) * base[slot] / top;
      appendBox(out, slotX(slot, slots) + gap / 2, y1,
                slotX(slot + 1, slots) - slotX(slot, slots) - gap, y0);
    }
    out += "\"/></g>";
  }
  appendHourTicks(out, axis, bottom, bottom + 4, true);
  // Over each bar, a box that names its slot and values when pointed at.
  out += "<g class=\"hit\">";
  for (int slot = 0; slot < slots; ++slot) {
    const int daySlot = axis.slotOf[slot];
    out += "<rect x=\"";
    appendDecimal(out, slotX(slot, slots), kPlaces);
    out += "\" y=\"";
    appendInt(out, kPlotTop);
    out += "\" width=\"";
    appendDecimal(out, slotX(slot + 1, slots) - slotX(slot, slots), kPlaces);
    out += "\" height=\"";
    appendInt(out, kPlotHeight);
    out += "\" tabindex=\"0\"><title>";
    appendSlotSpan(out, daySlot, axis.slotsPerHour);
    out += ": ";
    int64_t sum = 0;
    for (int k = 0; k < kSeriesFigures; ++k) sum += std::max(seriesPercent(counts, k, daySlot), 0);
    appendInt(out, static_cast<long>(sum));
    out += "% in all";
    const char* separator = "; ";
    for (int k = kSeriesFigures - 1; k >= 0; --k) {
      const int series = kSeriesStack[k];
      const int32_t value = seriesPercent(counts, series, daySlot);
      if (value <= 0) continue;
      out += separator;
      separator = ", ";
      out += seriesName(series);
      out += ' ';
      appendInt(out, value);
      out += '%';
    }
    out += "</title></rect>";
  }
  out += "</g></svg>";
}

void appendSlotStart(std::string& out, int slot, int slotsPerHour) {
  const int hour = slot / slotsPerHour % 24;
  const int minute = slot % slotsPerHour * 60 / slotsPerHour;
  out += static_cast<char>('0' + hour / 10);
  out += static_cast<char>('0' + hour % 10);
  out += ':';
  out += static_cast<char>('0' + minute / 10);
  out += static_cast<char>('0' + minute % 10);
}

void appendSlotSpan(std::string& out, int slot, int slotsPerHour) {
  appendSlotStart(out, slot, slotsPerHour);
  out += '-';
  appendSlotStart(out, (slot + 1) % (24 * slotsPerHour), slotsPerHour);
}

void appendSwatch(std::string& out, const char* fill, const char* label) {
  out += "<li><svg class=\"swatch\" viewBox=\"0 0 12 12\" aria-hidden=\"true\"><rect class=\"";
  out += fill;
  out += "\" width=\"12\" height=\"12\"/></svg>";
  out += label;
  out += "</li>";
}

void appendBusyLegend(std::string& out, const DayAxis& axis) {
  out += "<ul class=\"legend\">";
  for (int k = kSeriesFigures - 1; k >= 0; --k) {
    const int series = kSeriesStack[k];
    appendSwatch(out, (std::string("s-") + seriesKey(series)).c_str(), seriesName(series));
  }
  if (!axis.wholeDay) appendSwatch(out, "window", "Work window");
  out += "</ul>";
}

uint64_t mostBadAnswers(const RunCounts& counts, const DayAxis& axis) {
  uint64_t most = 0;
  for (int slot = 0; slot < axis.columns; ++slot) {
    most = std::max(most, badAnswerCount(counts, axis.slotOf[slot]));
  }
  return most;
}

int badStripLevel(uint64_t count, uint64_t most) {
  if (count == 0 || most == 0) return 0;
  return static_cast<int>((4 * count + most - 1) / most);
}

void appendBadStrip(std::string& out, const RunCounts& counts, const DayAxis& axis) {
  const int slots = axis.columns;
  const uint64_t most = mostBadAnswers(counts, axis);
  out += "<svg class=\"chart bad\" viewBox=\"0 0 ";
  appendInt(out, kChartWidth);
  out += ' ';
  appendInt(out, kStripHeight + 4 + kBelowTicks);
  out += "\" role=\"img\"><title>"
         "Answered calls that led to no session, by slot: darker for more, by quarters of "
         "the busiest slot</title>";
  out += "<path class=\"bad0\" d=\"";
  appendBox(out, kPlotLeft, 0, kPlotWidth, kStripHeight);
  out += "\"/>";
  for (int level = 1; level <= 4; ++level) {
    out += "<path class=\"bad";
    appendInt(out, level);
    out += "\" d=\"";
    for (int slot = 0; slot < slots; ++slot) {
      if (badStripLevel(badAnswerCount(counts, axis.slotOf[slot]), most) != level) continue;
      const double x = slotX(slot, slots);
      appendBox(out, x, 0, slotX(slot + 1, slots) - x, kStripHeight);
    }
    out += "\"/>";
  }
  appendHourTicks(out, axis, kStripHeight, kStripHeight + 4, true);
  // Over each cell, a box that gives its slot and count when pointed at,
  // focused or tapped: "08:00-08:30: 3 bad answers".
  out += "<g class=\"hit\">";
  for (int slot = 0; slot < slots; ++slot) {
    const uint64_t count = badAnswerCount(counts, axis.slotOf[slot]);
    out += "<rect x=\"";
    appendDecimal(out, slotX(slot, slots), kPlaces);
    out += "\" y=\"0\" width=\"";
    appendDecimal(out, slotX(slot + 1, slots) - slotX(slot, slots), kPlaces);
    out += "\" height=\"";
    appendInt(out, kStripHeight);
    out += "\" tabindex=\"0\"><title>";
    appendSlotSpan(out, axis.slotOf[slot], axis.slotsPerHour);
    out += ": ";
    appendCount(out, static_cast<int64_t>(count));
    out += count == 1 ? " bad answer" : " bad answers";
    out += "</title></rect>";
  }
  out += "</g></svg>";
}

void appendReadout(std::string& out) {
  out += "<p class=\"readout\" aria-hidden=\"true\" hidden>"
         "Tap a bar or a cell, or move to it with Tab and the arrow keys, for its figures.</p>";
}

void appendLineStrip(std::string& out, const NodeStats& node, const DayAxis& axis) {
  const int slots = axis.columns;
  // Two units a slot, so that each half cell is one unit; each mark is a
  // stroke along the strip's middle, a run of cells of one kind one stroke.
  out += "<svg class=\"tl\" viewBox=\"0 0 ";
  appendInt(out, int64_t{2} * slots);
  out += " 4\" preserveAspectRatio=\"none\" aria-hidden=\"true\">";
  // Half cells share one path: first halves on the left, last on the right.
  struct Mark { const char* open; bool half; TimelineMark kind; };
  constexpr Mark kMarks[] = {{"<path class=\"h\" d=\"", true, TimelineMark::kFirst},
                             {"<path class=\"f\" d=\"", false, TimelineMark::kFull},
                             {"<path class=\"x\" d=\"", false, TimelineMark::kCrash}};
  for (const Mark& mark : kMarks) {
    bool opened = false;
    for (int slot = 0; slot < slots;) {
      const TimelineMark kind = timelineMark(node, axis.slotOf[slot]);
      const bool matches = mark.half ? kind == TimelineMark::kFirst || kind == TimelineMark::kLast
                                     : kind == mark.kind;
      if (!matches) {
        ++slot;
        continue;
      }
      int x = 2 * slot, width = 1;
      if (mark.half) {
        if (kind == TimelineMark::kLast) ++x;
        ++slot;
      } else {
        int end = slot + 1;
        while (end < slots && timelineMark(node, axis.slotOf[end]) == mark.kind) ++end;
        width = 2 * (end - slot);
        slot = end;
      }
      if (!opened) {
        out += mark.open;
        opened = true;
      }
      if (mark.kind == TimelineMark::kCrash) {
        // A triangle in each slot: CRASH by its shape as well as its colour.
        for (int left = x; left < x + width; left += 2) {
          out += 'M';
          appendInt(out, left);
          out += " 4l1-4l1 4z";
        }
        continue;
      }
      out += 'M';
      appendInt(out, x);
      out += " 2.5h";
      appendInt(out, width);
    }
    if (opened) out += "\"/>";
  }
  out += "</svg>";
}

void appendLineAxis(std::string& out, const DayAxis& axis) {
  // A label every third hour, each over its hours (w1, w2, w3 by width).
  out += "<span class=\"tl-axis\" aria-hidden=\"true\">";
  const int hours = axis.hours();
  for (int hour = 0; hour < hours; hour += 3) {
    out += "<span class=\"w";
    appendInt(out, std::min(3, hours - hour));
    out += "\">";
    appendInt(out, (axis.firstHour + hour) % 24);
    out += "</span>";
  }
  out += "</span>";
}
