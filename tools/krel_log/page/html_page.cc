/*
 * Composes the whole HTML document in one string and hands it to the output stream in pieces. Most
 * sections append to that string; those given the writer can pass it on while they run, so the
 * order of the calls is the order of the page. The run's messages govern three places together:
 * the alert in the header, the link in the navigation and the section both lead to, all present or
 * all absent. The page's script goes out last, after the elements and data it works on.
 */
#include "page/html_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "page/html_charts.h"
#include "page/html_sections.h"
#include "page/html_style.h"
#include "report/figures.h"
#include "run/output_buffer.h"

namespace {

// Builds the list of facts from periodFigures and windowFigures, so an empty period still gets a
// full header, with a note added when it counts 0 days.
void appendHeader(std::string& out, const RunSettings& settings, const RunCounts& counts,
                  LocalClock& clock, const HtmlPage& page) {
  const PeriodFigures period = periodFigures(settings, counts, clock);
  const WindowFigures window = windowFigures(settings);
  // An ISO moment with its offset, such as 2026-12-16T00:00:00+01:00, is 25 characters, so it fits
  // with its closing null.
  char made[32];
  formatLocalMoment(clock, page.madeAt, made, sizeof made);
  out += "<header><h1 dir=\"auto\">";
  appendHtmlText(out, page.title);
  out += "</h1><dl class=\"facts\"><dt>Period</dt><dd>";
  appendTimeElement(out, period.start, page.zone);
  out += " to ";
  appendTimeElement(out, period.end, page.zone);
  out += "</dd><dt>Days counted</dt><dd>";
  appendCount(out, period.days);
  out += " <small class=\"def\">spans of 24 hours with events, each opened by the first "
         "event after the last one; the time of day's shares are averaged over them</small>";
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
  appendTimeElement(out, made, page.zone);
  out += " by ";
  appendHtmlText(out, page.generator);
  out += "</dd></dl>";
  if (period.days == 0) out += "<p class=\"note\">No event of the log falls in the period.</p>";
  // The link's target exists only when there are messages, so this test has to match the one in
  // appendMessages.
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
    // Messages are read as CP437, unlike the title and generator, which go through the default
    // reading of appendHtmlText.
    appendHtmlText(out, message, TextBytes::kCp437);
    out += "</li>";
  }
  // Reached only when at least one message was kept; with an empty list the early return leaves
  // this count out too.
  if (page.messagesNotKept != 0) {
    out += "<li>(";
    appendCount(out, static_cast<int64_t>(page.messagesNotKept));
    out += " more messages, as on standard error)</li>";
  }
  out += "</ul></section>";
}

}  // namespace

void writeHtmlPage(const RunSettings& settings, const RunCounts& counts, LocalClock& clock,
                   const HtmlPage& page, FILE* out) {
  PageWriter writer;
  writer.file.stream = out;
  // A reference, not a copy: passPiece clears this same string, so the sections written through
  // `text` and those written through `writer` stay in sequence.
  std::string& text = writer.piece;
  text.reserve(1 << 16);
  // The policy lets the page load nothing and apply or run only its own
  // style sheet and script, named by their hashes: injected markup can run
  // no script or handler, restyle nothing, move no link (base-uri) and
  // submit no form.
  text += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
          "style-src '";
  text += kPageStyleHash;
  text += "'; script-src '";
  text += kPageScriptHash;
  text += "'; base-uri 'none'; form-action 'none'; object-src 'none'\">"
          "<meta name=\"generator\" content=\"";
  appendHtmlText(text, page.generator);
  text += "\"><title>";
  appendHtmlText(text, page.title);
  text += "</title>\n<style>";
  // The browser hashes exactly what stands between the style tags, so the sheet goes in unescaped
  // with nothing before or after it; one extra space or line feed would make the policy refuse it.
  // The same holds for the script below.
  text += kPageStyle;
  text += page.printAll ? "</style></head>\n<body class=\"print-all\">" : "</style></head>\n<body>";
  appendPatterns(text);
  appendHeader(text, settings, counts, clock, page);
  text += "<nav aria-label=\"Sections\"><ul><li><a href=\"#totals\">Summary</a></li>"
          "<li><a href=\"#top-nodes\">Busiest nodes</a></li>"
          "<li><a href=\"#activity\">Time of day</a></li>"
          "<li><a href=\"#days\">Day by day</a></li>";
  if (page.history != nullptr) text += "<li><a href=\"#history\">History</a></li>";
  text += "<li><a href=\"#nodes\">All nodes</a></li>";
  if (!page.messages.empty()) text += "<li><a href=\"#messages\">Messages</a></li>";
  // The time lines' first slot and slots an hour, for the script that
  // names their cells.
  const DayAxis axis = dayAxisOf(settings);
  // The time lines' hour grid, by the style sheet's class for their hours.
  text += "</ul></nav><main class=\"hours-";
  // The sheet has hour classes only from 1 to kStyleMostHours, so an axis outside that range takes
  // the nearest class instead of naming one that doesn't exist.
  appendInt(text, std::clamp(axis.hours(), 1, kStyleMostHours));
  text += "\" data-first-slot=\"";
  // The script turns cell c into minutes as (first + c) * 60 / slots an hour, modulo 1440. With
  // first slot 36 and 4 slots an hour, cell 2 is 38 * 60 / 4 = 570, shown as 09:30.
  appendInt(text, axis.slotOf[0]);
  text += "\" data-slots-per-hour=\"";
  appendInt(text, axis.slotsPerHour);
  text += "\"><section id=\"totals\"><h2>Summary</h2>";
  appendGlobalFigures(text, counts);
  appendNodeTotals(text, settings, counts);
  appendDownloads(text);
  text += "</section>";
  const std::vector<int32_t> busiest = busiestNodes(counts);
  appendTopNodes(text, settings, counts, busiest);
  appendActivity(text, settings, counts);
  appendDays(text, counts, clock);
  if (page.history != nullptr) appendHistory(text, *page.history, clock);
  appendNodes(writer, settings, counts);
  appendNodeView(text);
  appendMessages(text, page);
  text += "</main><footer>Made by ";
  appendHtmlText(text, page.generator);
  text += " from the station's event log.</footer>\n";
  appendNodeDays(writer, counts, clock);
  appendExportData(writer, settings, counts, page.exportJson, page.exportCsv);
  // An inline script runs as soon as it is parsed and looks up main and the node list at once, so
  // it must follow them.
  text += "<script>";
  text += kPageScript;
  text += "</script></body></html>\n";
  // Whatever is still in the piece must enter the buffer before the flush, or the end of the page
  // would be lost.
  writer.passPiece();
  flushOutput(writer.file);
}
