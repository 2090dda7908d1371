// The template engine: template lines of literal text and #tags# expanded
// into the report (each line by template_line.h), and the report's output.
#pragma once

#include "report/report_context.h"

// How writeReport ended; each but kWritten after its message.
enum class ReportStatus {
  kWritten,            // the whole template expanded
  kTemplateNotOpened,  // "Can not open template file"; no report opened
  kLineFailed,         // a line's message and " at line N"; the report so far stays
  kStatFileNotOpened,  // "Can not open statfile"; the old report stays
  kTemplateReadFailed, // "Can not read template file": the report is discarded
};

// Expands the whole template into the report (how it ended: ReportStatus;
// after kTemplateReadFailed the report is discarded and the old one stays). The report stays open
// in report.out.stream, a temporary beside STATFILE (report_file.h) that
// closeReport puts in place; a report cut short by a failing line is put in
// place too. A template in UTF-8 (utf8_check.h, over the bytes read of it)
// gets one warning on standard error; the report is written the same.
ReportStatus writeReport(ReportContext& report);

// All report output goes through these, into report.out (output_buffer.h):
// a failed write is remembered for closeReport, and nothing is written
// while no report is open. The pieces reach the stream in large writes: by
// flushReport, by closeReport, or when the buffer is full.
inline void reportWrite(ReportContext& report, const char* data, size_t size) {
  writeOutput(report.out, data, size);
}
// Hands what is gathered to the stream (not flushing the stream itself).
inline void flushReport(ReportContext& report) { flushOutput(report.out); }
// The text in a field of `width` columns, blanks in front or behind
// (printf's "%*s" and "%-*s"); a longer text is written whole.
void reportField(ReportContext& report, const char* text, size_t length, uint64_t width,
                 bool leftAligned);
void reportPrintf(ReportContext& report, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Flushes and closes the report and puts it in place over STATFILE; prints
// "Can not write statfile" once when any write, the flush, the sync, the
// close or the rename failed, with the path the report was opened with
// (report.file's): the old report then stays, unless the report was
// written in place. No-op when closed. The run is released only after it.
void closeReport(ReportContext& report);
