// The configuration file: keyword lines filling Settings, WorkWindow and
// TimeGrid (RunSettings). Every failure prints its message through the
// caller's sink.
#pragma once

#include "run/messages.h"
#include "run/run_state.h"

// Reads and interprets the whole file. Returns 0, or -1 after printing the
// message (with " at line %d\n" for a wrong line). A read that fails, as
// opposed to the end of the file, is "\nERROR: Can not read config file %s\n".
int readConfig(RunSettings& settings, MessageSink& messages, const char* path);

// Returns 0 when all six required keywords were given, otherwise prints the
// first missing one and returns -1.
int checkRequiredKeywords(const RunSettings& settings, MessageSink& messages);

// Interprets one cleaned line. Returns 0 or -1 after printing a message that
// ends without a line end.
int interpretConfigLine(RunSettings& settings, MessageSink& messages, char* line);
