// The page's section of the line's activity by time of day.
#include <string>

#include "page/html_charts.h"
#include "page/html_sections.h"
#include "report/figures.h"

// The hatch patterns that tell neighbouring series apart without colour.
void appendPatterns(std::string& out) {
  out += "<svg width=\"0\" height=\"0\" aria-hidden=\"true\" class=\"defs\"><defs>";
  for (const char* name : {"answer", "incoming", "terminal"}) {
    out += "<pattern id=\"hatch-";
    out += name;
    out += "\" class=\"hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
           "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" class=\"p-";
    out += name;
    out += "\"/><path d=\"M0 0V6\"/></pattern>";
  }
  out += "</defs></svg>";
}

namespace {

// Whether any slot of the axis has a series above 0 or a bad answer.
bool hasActivity(const RunCounts& counts, const DayAxis& axis) {
  for (int column = 0; column < axis.columns; ++column) {
    for (int k = 0; k < kSeriesFigures; ++k) {
      if (seriesPercent(counts, k, axis.slotOf[column]) > 0) return true;
    }
  }
  return mostBadAnswers(counts, axis) > 0;
}

// The busy chart with its legend, and the bad-answer strip with its scale.
void appendActivityCharts(std::string& out, const RunCounts& counts, const DayAxis& axis) {
  appendBusyLegend(out, axis);
  appendBusyChart(out, counts, axis);
  appendReadout(out);
  // The strip and its legend stay together in print.
  out += "<div class=\"keep\"><h3>Answered calls that led to no session</h3>";
  appendBadStrip(out, counts, axis);
  appendReadout(out);
  // Each level's counts: above (level - 1) quarters of the busiest slot's,
  // up to `level` quarters.
  const uint64_t most = mostBadAnswers(counts, axis);
  out += "<p class=\"scale\">Bad answers in a slot over the period";
  if (most > 0) {
    out += ", by quarters of the busiest slot's ";
    appendCount(out, static_cast<int64_t>(most));
  }
  out += ":</p><ul class=\"legend\">";
  if (most == 0) out += "<li>none</li>";
  for (int level = 1; level <= 4 && most > 0; ++level) {
    const uint64_t low = (level - 1) * most / 4 + 1;
    const uint64_t high = level * most / 4;
    if (low > high) continue;
    std::string label;
    appendCount(label, static_cast<int64_t>(low));
    if (high > low) {
      label += " to ";
      appendCount(label, static_cast<int64_t>(high));
    }
    appendSwatch(out, ("bad" + std::to_string(level)).c_str(), label.c_str());
  }
  out += "</ul></div>";
}

}  // namespace

void appendActivity(std::string& out, const RunSettings& settings, const RunCounts& counts) {
  const DayAxis axis = dayAxisOf(settings);
  const int slots = figureSlots(settings);
  out += "<section id=\"activity\"><h2>Line activity by time of day</h2>"
         "<p>The share of each slot's time, over the period's days, that each kind of "
         "activity took; bars may pass 100% where activities overlap.</p>";
  if (!hasActivity(counts, axis)) {
    // Charts of nothing on the smallest scale would only look broken.
    out += "<p class=\"note\">No line activity in the period.</p>";
  } else {
    appendActivityCharts(out, counts, axis);
  }

  // The same figures as text.
  out += "<details><summary>The figures by slot</summary><div class=\"scroll\" "
         "role=\"region\" tabindex=\"0\" aria-label=\"The figures by slot\"><table class=\"slots\" "
         "id=\"slot-table\"><thead><tr><th scope=\"col\">Slot</th>";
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
      appendInt(out, seriesPercent(counts, kSeriesStack[k], slot));
      out += "</td>";
    }
    out += "<td>";
    appendCount(out, static_cast<int64_t>(badAnswerCount(counts, slot)));
    out += "</td></tr>";
  }
  out += "</tbody></table></div></details></section>";
}
