// Value tags: arithmetic over numbers and statistics keywords, written as a
// number, a duration or a size.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "report/format.h"  // the formats that a value tag writes in
#include "report/report_context.h"

// What a value keyword reads: the run's counts, the count of the nodes
// that the template's last TotalGraph matched (NodeLinks), and the node
// the node keywords read (null: 0 for them).
struct ValueInputs {
  const RunCounts& counts;
  int32_t patternCount = 0;
  const NodeStats* node = nullptr;
};
// A template's: its node is currentNode.
inline ValueInputs valueInputsOf(const ReportContext& report) {
  return {report.counts, report.patternCount, report.currentNode};
}

// How an expression or a value tag ended. Only kInvalidOperand and
// kUnknownModifier print a message of their own; a template line that
// fails with any of them is followed by " at line N".
enum class ValueResult {
  kWritten,          // evaluated (a tag: written in its format)
  kInvalidOperand,   // "Invalid keyword ... in template"
  kUnmatchedClose,   // a ')' that no '(' opened
  kBadCharacter,     // a character after an operand that is no operator
  kUnknownModifier,  // "Unknown type modifier"; the expression was valid
  kZeroWidth,        // Int with a width of 0
};

// Evaluates the expression and writes it in the chosen format; nothing is
// written on failure. It reads the tag as compileValue does.
ValueResult evaluateField(ReportContext& report, const char* expression, const char* modifier,
                          const char* argument);

// A value tag read once into tokens and a formatter, for a node line that
// is written once per node. Reading it checks all that evaluateField
// checks and prints nothing.
struct ValueToken {
  enum Kind : uint8_t {
    kNumber,
    kRun,
    kCount,
    kTemplateCount,
    kTotals,
    kNode,
    kOpen,
    kClose,
    kOperator,
    kEnd
  };
  Kind kind = kEnd;
  int code = 0;  // kOperator: its code
  uint64_t number = 0;  // modulo 2^64; a value tag reads its low 32 bits
  uint64_t RunCounts::*runField = nullptr;   // kRun: a sum of the run
  int32_t RunCounts::*countField = nullptr;  // kCount: nodeCount
  uint64_t NodeStats::*nodeField = nullptr;  // kTotals, kNode
};
struct CompiledValue {
  std::vector<ValueToken> tokens;  // ends with kEnd
  bool (*format)(ReportContext& report, int32_t value, const char* argument) = nullptr;
  const char* argument = nullptr;
};

// False when evaluateField would fail on the tag (it then has to run, to
// print its message); the texts must outlive `value`.
bool compileValue(const char* expression, const char* modifier, const char* argument,
                  CompiledValue& value);
// evaluateField on a compiled tag, with the same result.
ValueResult writeCompiledValue(ReportContext& report, const CompiledValue& value);

// Evaluates a whole expression: kWritten with *value set, or
// kInvalidOperand, kUnmatchedClose or kBadCharacter. An expression without
// any operand is 0.
ValueResult evaluateExpression(const ValueInputs& inputs, MessageSink& messages, const char* text,
                               int32_t* value);

// The same expression over the exact counts, the arithmetic that the
// sums and shares of report/figures.h follow (its tests hold them to it):
// the keywords' exact values, in 64-bit arithmetic that wraps modulo 2^64
// (a division by 0 gives 0). Where no intermediate result leaves 32 bits,
// the value is evaluateExpression's. Prints and returns as it does.
ValueResult evaluateExactExpression(const ValueInputs& inputs, MessageSink& messages,
                                    const char* text, int64_t* value);

// True when every character is a digit 0-9; true for an empty text.
bool isAllDigits(std::string_view text);

// Operator codes 1 '+', 2 '-', 3 '*', 4 '/'; 0 for any other character.
int operatorCode(char character);

// Precedence number of an operator code (1 binds tighter than 2); 0 when
// the code is not an operator.
int operatorPrecedence(int code);

// The value keywords in the order of their table, for the outputs that give
// every figure. kTotal: a Total keyword, read from the run; kNode: a Node
// keyword, read from a node record; kTemplate: NodeLinks, which counts what
// a template's last TotalGraph matched.
enum class ValueKeywordScope : uint8_t { kTotal, kNode, kTemplate };
struct ValueKeywordEntry {
  std::string_view name;  // "TotalDials"
  ValueKeywordScope scope;
};
size_t valueKeywordCount();
ValueKeywordEntry valueKeywordAt(size_t index);  // index < valueKeywordCount()
// The keyword's value as a value tag reads it, with `inputs.node` for
// currentNode (null: 0 for the node keywords): the low 32 bits of the exact
// value, as a signed number (reportValue).
int32_t valueKeywordFigure(const ValueInputs& inputs, size_t index);
// The keyword's exact value, for the outputs beyond the report.
uint64_t valueKeywordExact(const ValueInputs& inputs, size_t index);
