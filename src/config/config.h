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

// Removes the first ';' and everything after it.
void cutComment(char* line);

// True when the text holds only the characters 0-9 and '-' (empty too).
bool isNumberText(const char* text);

// Reads an optional minus and digits up to the first non-digit; no digits
// gives 0. Values outside the signed 32-bit range set *inRange false.
int32_t numberValue(const char* text, bool* inRange);

// Ends a text at its first blank (a tab does not end it).
void firstWord(char* text);

// Sets gridHours and slotsPerHour from the window.
void updateTimeGrid(RunSettings& settings);
