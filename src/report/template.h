// The template engine: template lines of literal text and #tags# expanded
// into the report (each line by template_line.h), and the report's output.
#pragma once

#include "run/run_state.h"

// writeReport's result when reading the template failed (not its end).
constexpr int kTemplateReadFailed = 4;

// Expands the whole template into the report. Returns 0 when done, -1 when
// the template cannot be opened or a line fails, 3 when the report cannot be
// opened, kTemplateReadFailed after "\nERROR: Can not read template file %s\n"
// (the report is then discarded: the old one stays). The report stays open
// in run.report.stream, a temporary beside STATFILE (report_file.h) that
// closeReport puts in place; a report cut short by a failing line is put in
// place too. A template in UTF-8 (utf8_check.h, over the bytes read of it)
// gets one warning on standard error; the report is written the same.
int writeReport(RunState& run);

// All report output goes through these, into run.report (output_buffer.h):
// a failed write is remembered for closeReport, and nothing is written
// while no report is open. The pieces reach the stream in large writes: by
// flushReport, by closeReport, or when the buffer is full.
inline void reportWrite(RunState& run, const char* data, size_t size) {
  writeOutput(run.report, data, size);
}
// Hands what is gathered to the stream (not flushing the stream itself).
inline void flushReport(RunState& run) { flushOutput(run.report); }
// The text in a field of `width` columns, blanks in front or behind
// (printf's "%*s" and "%-*s"); a longer text is written whole.
void reportField(RunState& run, const char* text, size_t length, uint64_t width,
                 bool leftAligned);
void reportPrintf(RunState& run, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Flushes and closes the report and puts it in place over STATFILE; prints
// "Can not write statfile" once when any write, the flush, the sync, the
// close or the rename failed, with the path the report was opened with (the
// settings may be released by then): the old report then stays, unless the
// report was written in place. No-op when closed.
void closeReport(RunState& run);
