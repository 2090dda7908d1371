// The run's messages, printed through a sink that the one who runs the
// phases creates and hands down. Krel's sink prints on standard output; a
// tool whose own output goes there prints them on standard error and may
// keep their lines for that output. Beside them the sink has a notes
// stream, standard error, for the operator's extra help: standard output
// and the report never see a note. The texts are named in message_texts.h.
// A sink is used by one thread at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Lines kept at most; a message printed once per event would otherwise grow
// the list with the log.
constexpr size_t kKeptMessageLimit = 100;

struct MessageSink {
  FILE* stream = stdout;
  bool keep = false;  // the lines are also kept (keptMessageLines)
  std::vector<std::string> lines{};
  std::string partial{};  // the line being printed, not ended yet
  uint64_t notKept = 0;
  FILE* notes = stderr;  // where printNote prints
  // A keeping sink's notes, each also among its lines: the first
  // kKeptMessageLimit of them.
  std::vector<std::string> noteLines{};
};

// Prints one message, or a piece of one, in the printf manner to the
// sink's stream.
void printMessage(MessageSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints one note, whole lines in the printf manner, to the sink's notes
// stream, and flushes it. A keeping sink keeps its lines among the
// messages' (keptMessageLines) and in noteLines.
void printNote(MessageSink& sink, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The non-empty lines printed through a keeping sink, the first
// kKeptMessageLimit of them, a last line without its line end included;
// and how many lines were printed after those.
const std::vector<std::string>& keptMessageLines(MessageSink& sink);
uint64_t messageLinesNotKept(MessageSink& sink);
