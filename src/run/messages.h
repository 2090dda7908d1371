// The run's messages. Krel prints every message on standard output; a tool
// whose own output goes there sends them to standard error instead and may
// keep their lines for that output. All messages come from the thread that
// runs the phases.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Lines kept at most; a message printed once per event would otherwise grow
// the list with the log.
constexpr size_t kKeptMessageLimit = 100;

// Prints one message, or a piece of one, in the printf manner to the
// message stream (standard output unless sendMessagesTo chose another).
void printMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Sends the messages to `stream` from now on; with `keep` their lines are
// also kept (keptMessageLines).
void sendMessagesTo(FILE* stream, bool keep);

// The non-empty lines of what was printed since sendMessagesTo(..., true),
// the first kKeptMessageLimit of them, a last line without its line end
// included; and how many lines were printed after those.
const std::vector<std::string>& keptMessageLines();
uint64_t messageLinesNotKept();
