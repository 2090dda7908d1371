// The figures as page text, and the page's tables of the global figures.
#include <iterator>
#include <string>
#include <string_view>

#include "page/html_sections.h"
#include "report/figures.h"
#include "report/format.h"  // timeText
#include "text/figure_text.h"

// Turns counts and times into the text of the page, and lays out the run's global figures as
// tables. appendFigure picks the form by Format; the tables here and those of the history and of
// the nodes take their figures' text from it. appendGlobalFigures asks callFigures, sessionFigures
// and trafficFigures for the numbers, puts them in FigureRow arrays and has appendFigureTable
// write each array as one table. Values travel as signed 64-bit numbers; times and sizes are cast
// back to unsigned just before they are formatted.
void appendFigure(std::string& out, int64_t value, Format format) {
  switch (format) {
    case Format::kInt:
      appendCount(out, value);
      return;
    case Format::kPercent:
      appendInt(out, value);
      out += '%';
      return;
    case Format::kTime: {
      char text[kTimeTextSize];
      // timeText fills the buffer while the arguments are evaluated, so append reads it only
      // afterwards.
      out.append(text, timeText(static_cast<uint64_t>(value), true, text));
      return;
    }
    case Format::kSize:
      appendSize(out, static_cast<uint64_t>(value));
      return;
  }
}

// Cuts the parts out of iso by position: of "2026-12-16T08:05:09+03:00" the date is the first 10
// characters, the minutes 5 from position 11, the offset all from 19, shown as "2026-12-16 08:05"
// and "(UTC+03:00)". An iso shorter than 19 characters makes substr throw. Only zone is escaped.
void appendTimeElement(std::string& out, std::string_view iso, const std::string& zone) {
  out += "<time datetime=\"";
  out += iso;
  out += "\">";
  out += iso.substr(0, 10);
  out += ' ';
  out += iso.substr(11, 5);
  out += "</time> (UTC";
  out += iso.substr(19);
  if (!zone.empty()) {
    out += ", ";
    appendHtmlText(out, zone);
  }
  out += ')';
}

namespace {

// A figure cell of the global tables: the text in the report's format, and
// the exact value itself for programs that read the page.
void appendFigureCell(std::string& out, int64_t value, Format format) {
  out += "<td data-value=\"";
  appendInt(out, value);
  out += "\">";
  appendFigure(out, value, format);
  out += "</td>";
}

// A row of a global table: its label and one to three figures, exact,
// read as signed numbers as the page shows them, and what the figure is
// where its name alone does not say (nullptr).
struct FigureRow {
  // Goes into the page unescaped, as definition does, so both must be valid HTML text.
  const char* label;
  // How many of values become cells; the others stay 0 and are not written.
  int columns;
  int64_t values[3];
  Format format;
  const char* definition = nullptr;
};

FigureRow oneFigure(const char* label, uint64_t value, Format format) {
  return {label, 1, {static_cast<int64_t>(value)}, format};
}

// The order in, out, both has to match the column heads given with the rows, such as "Received",
// "Sent", "Total".
FigureRow twoWayFigure(const char* label, const TwoWayFigure& figure, Format format) {
  return {label,
          3,
          {static_cast<int64_t>(figure.in), static_cast<int64_t>(figure.out),
           static_cast<int64_t>(figure.both)},
          format};
}

// Without heads (nullptr) the table gets no head row, which suits rows of one figure. The caption
// is written twice, as the region's label and as the table's caption.
void appendFigureTable(std::string& out, const char* caption, const char* const heads[],
                       const FigureRow* rows, size_t rowCount) {
  out += "<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-label=\"";
  out += caption;
  out += "\"><table><caption class=\"sr\">";
  out += caption;
  out += "</caption>";
  if (heads != nullptr) {
    out += "<thead><tr><td></td>";
    // The bound is tested before the entry, so an array of three heads needs no nullptr at its
    // end, while a shorter one does.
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
    if (rows[r].definition != nullptr) {
      out += "<small class=\"def\">";
      out += rows[r].definition;
      out += "</small>";
    }
    out += "</th>";
    for (int c = 0; c < rows[r].columns; ++c) {
      appendFigureCell(out, rows[r].values[c], rows[r].format);
    }
    out += "</tr>";
  }
  out += "</tbody></table></div>";
}

}  // namespace

// The figures of the example template's first lines, in its rows.
void appendGlobalFigures(std::string& out, const RunCounts& counts) {
  const CallFigures calls = callFigures(counts);
  // The two shares are written out as whole rows because oneFigure leaves the definition at
  // nullptr.
  const FigureRow callRows[] = {
      oneFigure("Numbers dialled", calls.dials, Format::kInt),
      oneFigure("Calls answered", calls.answers, Format::kInt),
      oneFigure("Line busy", calls.busySeconds, Format::kTime),
      oneFigure("On line", calls.onlineSeconds, Format::kTime),
      {"Answered share", 1, {calls.answeredShare}, Format::kPercent,
       "calls answered / (calls answered + numbers dialled)"},
      {"On-line share", 1, {calls.onlineShare}, Format::kPercent, "on line / line busy"},
  };
  static const char* const kSessionHeads[] = {"Incoming", "Outgoing", "Total"};
  const SessionFigures sessions = sessionFigures(counts);
  const FigureRow sessionRows[] = {
      twoWayFigure("Sessions", sessions.sessions, Format::kInt),
      twoWayFigure("Time on line", sessions.onlineSeconds, Format::kTime),
  };
  static const char* const kTrafficHeads[] = {"Received", "Sent", "Total"};
  const TrafficFigures traffic = trafficFigures(counts);
  const FigureRow trafficRows[] = {
      twoWayFigure("Mail", traffic.mail, Format::kSize),
      twoWayFigure("Echo mail", traffic.echo, Format::kSize),
      twoWayFigure("Files", traffic.files, Format::kSize),
      twoWayFigure("All", traffic.all, Format::kSize),
  };
  out += "<h3>Calls, sessions and traffic</h3><div class=\"figures\" id=\"figures\">";
  appendFigureTable(out, "Calls and line", nullptr, callRows, std::size(callRows));
  appendFigureTable(out, "Mail sessions", kSessionHeads, sessionRows, std::size(sessionRows));
  appendFigureTable(out, "Traffic", kTrafficHeads, trafficRows, std::size(trafficRows));
  out += "</div>";
}
