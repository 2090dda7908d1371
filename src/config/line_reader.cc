/*
 * Reads numbered lines with fgets and lets the stream's end and error flags tell why the reading
 * stopped.
 */
#include "config/line_reader.h"

#include <climits>

bool readLine(LineReader& reader) {
  if (reader.number < INT_MAX) ++reader.number;
  reader.read = std::fgets(reader.line, sizeof reader.line, reader.file) != nullptr;
  return reader.read && !std::feof(reader.file) && !std::ferror(reader.file);
}

bool lineReadFailed(const LineReader& reader) { return std::ferror(reader.file) != 0; }
