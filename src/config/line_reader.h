// The line reader of the configuration and the template: the lines of a
// stream as fgets reads them, numbered, up to the end of the file or a
// read that failed. Each reader interprets its lines and prints its own
// message when the reading failed.
#pragma once

#include <cstdio>

// One read takes at most kTextLineSize - 1 bytes: a longer line comes in
// several reads, each of them a line. fgets keeps a read within the buffer
// even for NUL bytes; the text of such a line then ends at its first NUL.
constexpr int kTextLineSize = 1024;

struct LineReader {
  FILE* file = nullptr;
  char line[kTextLineSize] = {};
  int number = 0;     // of the last read, from 1; it stays at INT_MAX
  bool read = false;  // the last read gave bytes (a last line without LF too)
};

// Reads the next line into reader.line. True for a line to interpret: one
// that ends in LF, or fills the buffer. False at the end of the reading:
// at the end of the file, after a read that met it (a last line without
// LF, never interpreted: `read` tells whether it gave bytes), or after a
// read that failed.
bool readLine(LineReader& reader);

// Once readLine gave false: true when a read failed, so that the end of the
// file was never seen and what follows was never read.
bool lineReadFailed(const LineReader& reader);
