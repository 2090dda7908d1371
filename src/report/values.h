// Value tags: arithmetic over numbers and statistics keywords, written as a
// number, a duration or a size.
#pragma once

#include <cstdint>

#include "app/run_state.h"

// Evaluates the expression and writes it in the chosen format. Returns 0, the
// expression's code (1, 2, 3) or -1; nothing is written on failure.
int evaluateField(RunState& run, const char* expression, const char* modifier,
                  const char* argument);

// Evaluates a whole expression. Returns 0 with *value set, 1 for an invalid
// operand (message printed), 2 for an unmatched ')', 3 for a bad character
// after an operand.
int evaluateExpression(const RunState& run, const char* text, int32_t* value);

// Value of an operand run: a decimal number or a keyword. Returns false after
// printing "Invalid keyword".
bool keywordValue(const RunState& run, const char* operand, int32_t* value);

// Number formats. formatInt returns -1 for a width of 0; the others succeed.
int formatInt(RunState& run, int32_t value, const char* argument);
int formatTime(RunState& run, int32_t value, const char* argument);
int formatSize(RunState& run, int32_t value, const char* argument);
