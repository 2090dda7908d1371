// The configuration file: keyword lines filling Settings, WorkWindow and
// TimeGrid (RunSettings). Every failure prints its message through the
// caller's sink.
#pragma once

#include "run/messages.h"
#include "run/run_state.h"

// Reads and interprets the whole file. True when it was read; false after
// printing the message (with " at line %d\n" for a wrong line). A read that
// fails, as opposed to the end of the file, is "\nERROR: Can not read config
// file %s\n".
bool readConfig(RunSettings& settings, MessageSink& messages, const char* path);

// True when all six required keywords were given, otherwise prints the
// first missing one and returns false.
bool checkRequiredKeywords(const RunSettings& settings, MessageSink& messages);

// Interprets one cleaned line. True, or false after printing a message that
// ends without a line end.
bool interpretConfigLine(RunSettings& settings, MessageSink& messages, char* line);
