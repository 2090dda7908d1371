/*
 * Appends pieces of HTML and inline SVG to a caller's string: escaped text, a stacked busy chart
 * with its legend, a shaded strip of bad slots and a compact strip for one line. The charts cover
 * the day from midnight, with 24 * slotsPerHour slots from left to right. Busy chart and bad strip
 * share the horizontal scale of slotX and the hour ticks, so their hours agree. Line characters
 * are first reduced to a kind or level by lineCellOf or badLevelOf, and cells of the same look are
 * gathered in one path. Shapes carry class names only; colours come from the style sheet.
 */
#include "report/html_charts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "report/graphs.h"

namespace {

// Code page 437 from 0x80 on, as Unicode code points.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr uint32_t kReplacement = 0xFFFD;

// Writes one to three bytes, enough for code points up to U+FFFF, which covers the table above and
// kReplacement. U+2591 becomes E2 96 91.
void appendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Length of the well-formed UTF-8 sequence at `p` of a multi-byte character,
// or 0 when the bytes there are no such sequence.
size_t utf8Length(const unsigned char* p, size_t left) {
  const unsigned char c = p[0];
  size_t length = 0;
  uint32_t code = 0;
  // C0 and C1 are left out because they could only begin overlong forms; continuation bytes cannot
  // begin a sequence either.
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2, code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3, code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4, code = c & 0x07u;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut off at the end of the text is never read past it.
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3Fu);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80, for example, decodes to 0, below the 0x800 that three bytes must reach, and ED A0 80
  // to the surrogate D800.
  if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

// A number with at most two decimals, trailing zeros dropped.
void appendNumber(std::string& out, double value) {
  if (value < 0) {
    out += '-';
    value = -value;
  }
  // Rounded once before it is split, so a carry reaches the whole part: 1.999 gives 200 and prints
  // as 2. Going through integers also keeps the locale's decimal sign out of the path data.
  const long hundredths = std::lround(value * 100);
  char text[32];
  out.append(text, std::to_chars(text, text + sizeof text, hundredths / 100).ptr);
  const long rest = hundredths % 100;
  if (rest != 0) {
    out += '.';
    // The tenths digit is written even when it is 0: 3.07 leaves a rest of 7 and needs ".07",
    // while 12.5 leaves 50 and stops after ".5".
    out += static_cast<char>('0' + rest / 10);
    if (rest % 10 != 0) out += static_cast<char>('0' + rest % 10);
  }
}

void appendInt(std::string& out, long value) {
  // A 64-bit long needs at most 20 characters with its sign.
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Class names of the series in BusyKind order; the style sheet colours them.
constexpr const char* kSeriesClass[kBusyKinds] = {"answer", "dial",  "incoming", "outgoing",
                                                  "terminal", "bbs", "external"};

// Busy chart geometry, in the units of its viewBox.
constexpr int kChartWidth = 760;
// The left margin holds the percentage labels. The plot ends at 36 + 712 = 748, which leaves 12
// units free at the right.
constexpr int kPlotLeft = 36;
constexpr int kPlotWidth = 712;
constexpr int kPlotTop = 8;
constexpr int kPlotHeight = 200;
// The 22 units below the plot hold the hour ticks and the labels under them.
constexpr int kChartHeight = kPlotTop + kPlotHeight + 22;
constexpr int kStripHeight = 18;

// Left edge of a slot; passing slot == slots gives the right edge of the plot. The cast keeps the
// division from dropping fractions: slot 1 of 96 starts at about 43.42.
double slotX(int slot, int slots) {
  return kPlotLeft + static_cast<double>(kPlotWidth) * slot / slots;
}

void appendHourTicks(std::string& out, int top, int bottom, bool labels) {
  out += "<path class=\"tick\" d=\"";
  // 25 ticks for 24 hours, as the last one closes the day at the right edge.
  for (int hour = 0; hour <= 24; ++hour) {
    out += 'M';
    appendNumber(out, slotX(hour, 24));
    out += ' ';
    appendInt(out, top);
    out += 'V';
    appendInt(out, bottom);
  }
  out += "\"/>";
  if (!labels) return;
  out += "<g class=\"label hours\">";
  for (int hour = 0; hour < 24; ++hour) {
    out += "<text x=\"";
    // The label's x is the middle of its hour, so hour 0 stands at 50.83, between the ticks at 36
    // and 65.67.
    appendNumber(out, (slotX(hour, 24) + slotX(hour + 1, 24)) / 2);
    out += "\" y=\"";
    appendInt(out, bottom + 14);
    out += "\">";
    appendInt(out, hour);
    out += "</text>";
  }
  out += "</g>";
}

// The shaded work window between `top` and `bottom`: one span, or two
// where it crosses midnight.
void appendWindow(std::string& out, const DayAxis& axis, int top, int bottom) {
  if (axis.wholeDay) return;
  auto span = [&](int from, int to) {
    // Skips an empty span, such as the second one of a window that ends exactly at midnight.
    if (to <= from) return;
    out += "<rect class=\"window\" x=\"";
    // Window bounds are minutes of the day, so 1440 lands on the right edge of the plot.
    const double x = kPlotLeft + kPlotWidth * from / 1440.0;
    appendNumber(out, x);
    out += "\" y=\"";
    appendInt(out, top);
    out += "\" width=\"";
    appendNumber(out, kPlotLeft + kPlotWidth * to / 1440.0 - x);
    out += "\" height=\"";
    appendInt(out, bottom - top);
    out += "\"/>";
  };
  if (axis.windowStart < axis.windowEnd) {
    span(axis.windowStart, axis.windowEnd);
  } else {
    // A window from 22:00 to 06:00 is drawn as 1320 to 1440 and 0 to 360. Equal bounds come here
    // too and shade the whole day.
    span(axis.windowStart, 1440);
    span(0, axis.windowEnd);
  }
}

// The scale's top: the first of 10, 20, 25, 50 and 100 percent, then of
// the multiples of 50, at or above the highest bar.
int chartTop(const std::array<BusySeries, kBusyKinds>& busy, int slots) {
  int64_t highest = 0;
  for (int slot = 0; slot < slots; ++slot) {
    int64_t sum = 0;
    // Negative values count as 0, just as appendBusyChart draws nothing for them, so the scale
    // fits the bars that are seen.
    for (int k = 0; k < kBusyKinds; ++k) sum += std::max<int32_t>(busy[k][slot], 0);
    highest = std::max(highest, sum);
  }
  for (int top : {10, 20, 25, 50, 100}) {
    if (highest <= top) return top;
  }
  // Rounds up to a multiple of 50: 101 gives 150. The limit keeps the result within int. As the
  // smallest top is 10, callers can divide by it.
  return static_cast<int>(std::min<int64_t>((highest + 49) / 50 * 50, 1000000000));
}

}  // namespace

// In the same BusyKind order as kSeriesClass. One kind value indexes both, so a change to the
// order must be made in both.
const char* const kBusyKindNames[kBusyKinds] = {"Answer",   "Dial", "Incoming", "Outgoing",
                                                "Terminal", "BBS",  "External"};

void appendHtmlText(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t size = text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      // UTF-8 is tried first at each position, and only a byte that starts no valid sequence is
      // read as code page 437. C3 A9 is copied as it is, while a lone 82 becomes U+00E9. Both
      // encodings may therefore be mixed in one text.
      if (const size_t length = utf8Length(p + i, size - i); length != 0) {
        out.append(text.data() + i, length);
        i += length;
      } else {
        appendUtf8(out, kCp437High[c - 0x80]);
        ++i;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // With both kinds of quote escaped, the result can also stand inside a quoted attribute
      // value.
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': case '\n': out += static_cast<char>(c); break;
      default:
        // Other control characters may not stand in an HTML page.
        if (c < 0x20 || c == 0x7F) {
          appendUtf8(out, kReplacement);
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
}

LineCell lineCellOf(uint8_t cell) {
  switch (cell) {
    case kBlank: return LineCell::kNone;
    case kLeftHalf: return LineCell::kFirst;
    case kRightHalf: return LineCell::kLast;
    case kCrashMark: return LineCell::kCrash;
    // A character not named above counts as a full cell, so an unexpected value still shows as a
    // mark.
    default: return LineCell::kFull;
  }
}

int badLevelOf(uint8_t cell) {
  switch (cell) {
    case kBlank: return 0;
    case kLightShade: return 1;
    case kMediumShade: return 2;
    case kDarkShade: return 3;
    // The darkest level also takes in every character that is neither blank nor one of the three
    // shades.
    default: return 4;
  }
}

void appendBusyChart(std::string& out, const std::array<BusySeries, kBusyKinds>& busy,
                     const DayAxis& axis) {
  const int slots = 24 * axis.slotsPerHour;
  const int top = chartTop(busy, slots);
  const int bottom = kPlotTop + kPlotHeight;
  out += "<svg class=\"chart busy\" viewBox=\"0 0 ";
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
    // SVG's y grows downwards, so q = 0 is the bottom line at 208 and q = 4 the top one at 8.
    appendNumber(out, bottom - kPlotHeight * q / 4.0);
    out += 'h';
    appendInt(out, kPlotWidth);
  }
  out += "\"/><g class=\"label percent\">";
  for (int q = 0; q <= 4; ++q) {
    out += "<text x=\"";
    appendInt(out, kPlotLeft - 4);
    out += "\" y=\"";
    appendNumber(out, bottom - kPlotHeight * q / 4.0 + 4);
    out += "\">";
    // Integer division rounds the label down, while the grid line stays at the exact quarter: a
    // top of 25 is labelled 0, 6, 12, 18 and 25.
    appendInt(out, static_cast<long>(top) * q / 4);
    out += "%</text>";
  }
  out += "</g>";

  // One path per series: a rectangle for each slot where it is not 0.
  const double gap = static_cast<double>(kPlotWidth) / slots * 0.15;
  // The height already stacked in each slot, in percent. It is indexed by slot and so relies on
  // slotsPerHour being at most 6, which makes 144 slots.
  std::array<int64_t, 145> base{};
  // The order matters: each series starts where those before it have left base, so the stacking
  // order runs from the bottom up.
  for (int k = 0; k < kBusyKinds; ++k) {
    const int kind = kBusyStackOrder[k];
    out += "<g class=\"series s-";
    out += kSeriesClass[kind];
    out += "\"><title>";
    out += kBusyKindNames[kind];
    out += "</title><path d=\"";
    for (int slot = 0; slot < slots; ++slot) {
      const int32_t value = busy[kind][slot];
      if (value <= 0) continue;
      // y0 must be taken before base grows. With a top of 50, a base of 10 and a value of 15, y0
      // is 168 and y1 is 108.
      const double y0 = bottom - static_cast<double>(kPlotHeight) * base[slot] / top;
      base[slot] += value;
      const double y1 = bottom - static_cast<double>(kPlotHeight) * base[slot] / top;
      const double x = slotX(slot, slots) + gap / 2;
      // Runs from the upper left corner to the right, down to y0, back to x and closes.
      out += 'M';
      appendNumber(out, x);
      out += ' ';
      appendNumber(out, y1);
      out += 'h';
      appendNumber(out, slotX(slot + 1, slots) - slotX(slot, slots) - gap);
      out += 'V';
      appendNumber(out, y0);
      out += 'H';
      appendNumber(out, x);
      out += 'z';
    }
    out += "\"/></g>";
  }
  appendHourTicks(out, bottom, bottom + 4, true);
  out += "</svg>";
}

void appendBusyLegend(std::string& out, const DayAxis& axis) {
  out += "<ul class=\"legend\">";
  // Goes through the stacking order backwards, so the legend reads from top to bottom like the
  // bars.
  for (int k = kBusyKinds - 1; k >= 0; --k) {
    const int kind = kBusyStackOrder[k];
    out += "<li><svg class=\"swatch\" viewBox=\"0 0 12 12\" aria-hidden=\"true\">"
           "<rect class=\"s-";
    out += kSeriesClass[kind];
    out += "\" width=\"12\" height=\"12\"/></svg>";
    out += kBusyKindNames[kind];
    out += "</li>";
  }
  if (!axis.wholeDay) {
    out += "<li><svg class=\"swatch\" viewBox=\"0 0 12 12\" aria-hidden=\"true\">"
           "<rect class=\"window\" width=\"12\" height=\"12\"/></svg>Work window</li>";
  }
  out += "</ul>";
}

void appendBadStrip(std::string& out, const LineCells* line, const DayAxis& axis) {
  const int slots = 24 * axis.slotsPerHour;
  out += "<svg class=\"chart bad\" viewBox=\"0 0 ";
  appendInt(out, kChartWidth);
  out += ' ';
  appendInt(out, kStripHeight + 20);
  out += "\" role=\"img\"><title>"
         "Answered calls that led to no session, by slot: darker for more</title>";
  // Level 0 is one rectangle behind the whole strip; only slots with a higher level are painted
  // over it.
  out += "<rect class=\"bad0\" x=\"";
  appendInt(out, kPlotLeft);
  out += "\" y=\"0\" width=\"";
  appendInt(out, kPlotWidth);
  out += "\" height=\"";
  appendInt(out, kStripHeight);
  out += "\"/>";
  for (int level = 1; level <= 4; ++level) {
    out += "<path class=\"bad";
    appendInt(out, level);
    out += "\" d=\"";
    for (int slot = 0; slot < slots; ++slot) {
      // Without a line no slot matches, which leaves the plain background and four empty paths.
      if (line == nullptr || badLevelOf((*line)[slot]) != level) continue;
      const double x = slotX(slot, slots);
      out += 'M';
      appendNumber(out, x);
      out += " 0h";
      appendNumber(out, slotX(slot + 1, slots) - x);
      out += 'v';
      appendInt(out, kStripHeight);
      out += 'H';
      appendNumber(out, x);
      out += 'z';
    }
    out += "\"/>";
  }
  appendHourTicks(out, kStripHeight, kStripHeight + 4, true);
  out += "</svg>";
}

void appendLineStrip(std::string& out, const LineCells* line, int slotsPerHour) {
  const int slots = 24 * slotsPerHour;
  // Two units a slot, so that each half cell is one unit; each mark is a
  // stroke along the strip's middle, a run of cells of one kind one stroke.
  out += "<svg class=\"tl\" viewBox=\"0 0 ";
  appendInt(out, 2 * slots);
  out += " 4\" preserveAspectRatio=\"none\" aria-hidden=\"true\">";
  if (line != nullptr) {
    struct Mark { LineCell kind; const char* open; };
    constexpr Mark kMarks[] = {{LineCell::kFirst, "<path class=\"h\" d=\""},
                               {LineCell::kLast, nullptr},
                               {LineCell::kFull, "<path class=\"f\" d=\""},
                               {LineCell::kCrash, "<path class=\"x\" d=\""}};
    // Half cells share one path: first halves on the left, last on the right.
    for (const Mark& mark : kMarks) {
      // Last halves are drawn together with the first halves, so their own entry has no path to
      // open.
      if (mark.open == nullptr) continue;
      bool opened = false;
      for (int slot = 0; slot < slots;) {
        const LineCell kind = lineCellOf((*line)[slot]);
        const bool half = mark.kind == LineCell::kFirst;
        const bool matches = half ? kind == LineCell::kFirst || kind == LineCell::kLast
                                  : kind == mark.kind;
        if (!matches) {
          ++slot;
          continue;
        }
        int x = 2 * slot, width = 2;
        if (half) {
          // The last half of slot 10 starts at 21 rather than 20; either half is one unit wide.
          if (kind == LineCell::kLast) ++x;
          width = 1;
          ++slot;
        } else {
          // Cells 4 to 6 of one kind become a single stroke from x = 8 with width 6, and the scan
          // goes on at slot 7.
          int end = slot + 1;
          while (end < slots && lineCellOf((*line)[end]) == mark.kind) ++end;
          width = 2 * (end - slot);
          slot = end;
        }
        // The path is opened only at its first mark, so a kind that does not occur adds no
        // element.
        if (!opened) {
          out += mark.open;
          opened = true;
        }
        out += 'M';
        appendInt(out, x);
        out += mark.kind == LineCell::kCrash ? " 2h" : " 2.5h";
        appendInt(out, width);
      }
      if (opened) out += "\"/>";
    }
  }
  out += "</svg>";
}

void appendLineAxis(std::string& out) {
  out += "<span class=\"tl-axis\" aria-hidden=\"true\">";
  // Eight labels, 0 to 21, each standing for three hours of the strip.
  for (int hour = 0; hour < 24; hour += 3) {
    out += "<span>";
    appendInt(out, hour);
    out += "</span>";
  }
  out += "</span>";
}
