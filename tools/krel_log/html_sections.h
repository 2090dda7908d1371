// The sections of the statistics page (html_page.h) and the figure text
// they share. Each section appends its HTML to a string; the node table,
// which grows with the nodes, hands its rows to the page's output as it
// goes. Every figure comes from report/figures.h.
#pragma once

#include <cstdint>
#include <string>

#include "run/run_state.h"
#include "run/output_buffer.h"

// The page's text, composed in `piece` and handed to the output buffer
// (run/output_buffer.h) a row of the node table at a time and once at
// the end, so that the piece stays small however many nodes there are.
struct PageWriter {
  OutputBuffer file;
  std::string piece;

  void passPiece() {
    writeOutput(file, piece);
    piece.clear();
  }
};

// A figure in the report's formats: a number, a duration (timeText, with
// its zero hour), a size (sizeText) or a percentage ("25%").
enum class Format { kInt, kTime, kSize, kPercent };

void appendInt(std::string& out, int64_t value);
void appendFigure(std::string& out, int64_t value, Format format);

// "Calls, sessions and traffic": the global figures in the example
// template's rows, each cell with its exact value in data-value.
void appendGlobalFigures(std::string& out, const RunState& run);

// The hatch patterns that the busy chart's series refer to, once at the
// top of the body.
void appendPatterns(std::string& out);

// "Line activity by time of day": the busy chart, the bad answers and the
// same figures as a table by slot.
void appendActivity(std::string& out, const RunState& run);

// "Nodes": every node in address order with its time line, in tables of
// 256 rows that the browser lays out as they come into view, and the
// totals of the points, of each zone and of all.
void appendNodes(PageWriter& writer, const RunState& run);
