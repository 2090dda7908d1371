#include "report/values.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <array>
#include <iterator>
#include <limits>
#include <type_traits>

#include "config/text.h"
#include "report/figure_keys.h"
#include "report/format.h"
#include "run/message_texts.h"
#include "run/messages.h"

namespace {

struct Operator {
  char character;
  int code;
  int precedence;
};

constexpr Operator kOperatorTable[] = {
    {'+', 1, 2}, {'-', 2, 2}, {'*', 3, 1}, {'/', 4, 1}};

enum class Source { Run, Count, Template, Totals, Node };

// Each keyword names its field once, in the field's own width: the sums
// are exact 64-bit counts, whose low 32 bits a value tag reads.
struct ValueKeyword {
  std::string_view name;
  Source source = Source::Run;
  uint64_t RunCounts::*runField = nullptr;
  int32_t RunCounts::*countField = nullptr;
  uint64_t NodeStats::*nodeField = nullptr;
};

constexpr ValueKeyword runKeyword(std::string_view name, uint64_t RunCounts::*field) {
  return {name, Source::Run, field, nullptr, nullptr};
}
constexpr ValueKeyword countKeyword(std::string_view name, int32_t RunCounts::*field) {
  return {name, Source::Count, nullptr, field, nullptr};
}
// NodeLinks: the nodes that the template's last TotalGraph matched.
constexpr ValueKeyword templateKeyword(std::string_view name) {
  return {name, Source::Template, nullptr, nullptr, nullptr};
}
constexpr ValueKeyword totalsKeyword(std::string_view name, uint64_t NodeStats::*field) {
  return {name, Source::Totals, nullptr, nullptr, field};
}
constexpr ValueKeyword nodeKeyword(std::string_view name, uint64_t NodeStats::*field) {
  return {name, Source::Node, nullptr, nullptr, field};
}

constexpr size_t kLongestKeyword = 15;
using KeywordText = std::array<char, kLongestKeyword + 1>;

// "Total" and "Node" before each counter's name: the keywords of the
// counters, each ending in a 0.
struct CounterKeywordTexts {
  std::array<KeywordText, kNodeCounterCount> total{}, node{};
};
constexpr KeywordText joinKeyword(std::string_view scope, std::string_view name) {
  KeywordText text{};
  size_t length = 0;
  for (const std::string_view part : {scope, name}) {
    for (const char c : part) {
      if (length < kLongestKeyword) text[length++] = c;
    }
  }
  return text;
}
constexpr CounterKeywordTexts kCounterKeywordTexts = [] {
  CounterKeywordTexts texts;
  for (size_t i = 0; i < kNodeCounterCount; ++i) {
    texts.total[i] = joinKeyword("Total", kNodeCounters[i].name);
    texts.node[i] = joinKeyword("Node", kNodeCounters[i].name);
  }
  return texts;
}();
constexpr bool counterKeywordsFit() {
  for (const NodeCounter& counter : kNodeCounters) {
    if (std::string_view("Total").size() + counter.name.size() > kLongestKeyword) return false;
  }
  return true;
}
static_assert(counterKeywordsFit(), "kLongestKeyword holds every counter's keyword");

// The sums of the run, the Total keyword of each counter, the two counts,
// the Node keyword of each counter: the order of the figures (figure_keys.h).
// No keyword begins with another one; an operand's keyword is looked up in
// them sorted (kSortedKeywords).
constexpr size_t kValueKeywordCount = 4 + kNodeCounterCount + 2 + kNodeCounterCount;
constexpr std::array<ValueKeyword, kValueKeywordCount> makeValueKeywords() {
  std::array<ValueKeyword, kValueKeywordCount> table{};
  size_t k = 0;
  table[k++] = runKeyword("TotalDials", &RunCounts::dialCount);
  table[k++] = runKeyword("TotalAnswers", &RunCounts::answerCount);
  table[k++] = runKeyword("TotalBusy", &RunCounts::busySeconds);
  table[k++] = runKeyword("TotalOnline", &RunCounts::onlineSeconds);
  for (size_t i = 0; i < kNodeCounterCount; ++i) {
    table[k++] = totalsKeyword(kCounterKeywordTexts.total[i].data(), kNodeCounters[i].field);
  }
  table[k++] = countKeyword("TotalLinks", &RunCounts::nodeCount);
  table[k++] = templateKeyword("NodeLinks");
  for (size_t i = 0; i < kNodeCounterCount; ++i) {
    table[k++] = nodeKeyword(kCounterKeywordTexts.node[i].data(), kNodeCounters[i].field);
  }
  return table;
}
constexpr std::array<ValueKeyword, kValueKeywordCount> kValueKeywords = makeValueKeywords();
static_assert(std::size(kValueKeywords) == 38);
static_assert(kValueKeywords[4].name == "TotalInMail" && kValueKeywords[19].name == "TotalOuts" &&
              kValueKeywords[22].name == "NodeInMail" && kValueKeywords[37].name == "NodeOuts");

// The keywords in ascending order of their upper-case names, for a binary
// search. No keyword begins with another, so the only keyword an operand
// can begin with is the greatest one not above it: any keyword between
// that one and the operand would begin with it.
struct SortedKeywords {
  std::array<uint8_t, std::size(kValueKeywords)> order{};
  std::array<std::array<char, kLongestKeyword + 1>, std::size(kValueKeywords)> upper{};
};

constexpr char upperConst(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

constexpr bool upperLess(const std::array<char, kLongestKeyword + 1>& a,
                         const std::array<char, kLongestKeyword + 1>& b) {
  for (size_t i = 0; i <= kLongestKeyword; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return false;
}

constexpr SortedKeywords sortKeywords() {
  SortedKeywords sorted;
  for (size_t k = 0; k < std::size(kValueKeywords); ++k) {
    for (size_t i = 0; i < kValueKeywords[k].name.size(); ++i) {
      sorted.upper[k][i] = upperConst(kValueKeywords[k].name[i]);
    }
    sorted.order[k] = static_cast<uint8_t>(k);
  }
  for (size_t i = 1; i < sorted.order.size(); ++i) {  // insertion sort, at compile time
    for (size_t j = i; j > 0 && upperLess(sorted.upper[sorted.order[j]],
                                          sorted.upper[sorted.order[j - 1]]); --j) {
      const uint8_t swap = sorted.order[j];
      sorted.order[j] = sorted.order[j - 1];
      sorted.order[j - 1] = swap;
    }
  }
  return sorted;
}

constexpr SortedKeywords kSortedKeywords = sortKeywords();

constexpr bool keywordsFit() {
  for (const ValueKeyword& keyword : kValueKeywords) {
    if (keyword.name.size() > kLongestKeyword) return false;
  }
  return true;
}
static_assert(keywordsFit(), "kLongestKeyword holds every keyword");

// The keyword the operand begins with (without regard to case), or null.
const ValueKeyword* findValueKeyword(std::string_view operand) {
  std::array<char, kLongestKeyword + 1> key{};
  for (size_t i = 0; i < kLongestKeyword && i < operand.size(); ++i) key[i] = upperConst(operand[i]);
  // The last sorted keyword not above the key.
  size_t low = 0, high = kSortedKeywords.order.size();
  while (low < high) {
    const size_t mid = (low + high) / 2;
    if (upperLess(key, kSortedKeywords.upper[kSortedKeywords.order[mid]])) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  if (low == 0) return nullptr;
  const ValueKeyword& candidate = kValueKeywords[kSortedKeywords.order[low - 1]];
  // A shorter operand cannot begin with the keyword; the length check also
  // keeps the comparison inside the operand.
  if (operand.size() >= candidate.name.size() &&
      keywordMatches(operand.data(), candidate.name)) {
    return &candidate;
  }
  return nullptr;
}

ValueToken keywordToken(const ValueKeyword& keyword) {
  ValueToken token;
  token.kind = keyword.source == Source::Run        ? ValueToken::kRun
               : keyword.source == Source::Count    ? ValueToken::kCount
               : keyword.source == Source::Template ? ValueToken::kTemplateCount
               : keyword.source == Source::Totals   ? ValueToken::kTotals
                                                    : ValueToken::kNode;
  token.runField = keyword.runField;
  token.countField = keyword.countField;
  token.nodeField = keyword.nodeField;
  return token;
}

// Digits and ASCII letters, looked up: every character of every operand of
// every node line passes here.
constexpr std::array<bool, 256> kOperandCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) {
    table[static_cast<size_t>(c)] =
        (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  }
  return table;
}();
static_assert(kOperandCharacters['z'] && kOperandCharacters['0'] && !kOperandCharacters['+'] &&
              !kOperandCharacters[0xE9]);

bool isOperandCharacter(char c) { return kOperandCharacters[static_cast<unsigned char>(c)]; }

// Arithmetic that wraps in the width of Int: int32_t for value tags,
// int64_t for the exact figures. Division by 0 gives 0, and the smallest
// value / -1, whose quotient does not fit, gives the smallest value.
template <typename Int>
Int combine(int code, Int left, Int right) {
  using Unsigned = std::make_unsigned_t<Int>;
  const Unsigned a = static_cast<Unsigned>(left);
  const Unsigned b = static_cast<Unsigned>(right);
  switch (code) {
    case 1: return static_cast<Int>(static_cast<Unsigned>(a + b));
    case 2: return static_cast<Int>(static_cast<Unsigned>(a - b));
    case 3: return static_cast<Int>(static_cast<Unsigned>(a * b));
    case 4:
      if (right == 0) return 0;
      if (left == std::numeric_limits<Int>::min() && right == -1) return left;
      return left / right;
  }
  return left;
}

// One parenthesis level, folded as its operands arrive: the current run of
// "*" and "/" is combined left to right in `term`, and each finished term
// joins the "+"/"-" chain in `sum`. This gives the same value as applying
// the tightest leftmost operator first over the whole list, for any number
// of operands.
template <typename Int>
struct ExpressionLevel {
  Int sum = 0;
  Int term = 0;
  int sumOperator = 0;   // joins sum and term; 0 while term is the first
  int nextOperator = 0;  // read after the last operand, not applied yet
  bool hasOperand = false;
};

template <typename Int>
void appendOperand(ExpressionLevel<Int>& level, Int value) {
  if (!level.hasOperand) {
    level.hasOperand = true;
    level.term = value;
  } else if (operatorPrecedence(level.nextOperator) == 1) {
    level.term = combine(level.nextOperator, level.term, value);
  } else {
    level.sum = level.sumOperator != 0
                    ? combine(level.sumOperator, level.sum, level.term)
                    : level.term;
    level.sumOperator = level.nextOperator;
    level.term = value;
  }
}

// The level's value; an operator after the last operand is not used, and a
// level without operands is 0.
template <typename Int>
Int reduceExpression(const ExpressionLevel<Int>& level) {
  if (!level.hasOperand) return 0;
  if (level.sumOperator == 0) return level.term;
  return combine(level.sumOperator, level.sum, level.term);
}

// The tokens of one level from `p`: kWritten, or the failure
// (kInvalidOperand with "Invalid keyword" printed through `messages` when
// not null, kUnmatchedClose, kBadCharacter). A group (nested) ends after its
// ")" or at the end of the text. Recursion is one small frame per open
// "(", so its depth is bounded by the text length.
ValueResult compileLevel(const char*& p, bool nested, std::vector<ValueToken>& tokens,
                 MessageSink* messages) {
  while (*p != '\0') {
    if (*p == '(') {
      ++p;
      tokens.push_back({ValueToken::kOpen});
      const ValueResult result = compileLevel(p, true, tokens, messages);
      if (result != ValueResult::kWritten) return result;
    } else {
      const char* start = p;
      while (isOperandCharacter(*p)) ++p;
      const std::string_view operand(start, static_cast<size_t>(p - start));
      ValueToken token;
      if (isAllDigits(operand)) {
        uint64_t number = 0;  // modulo 2^64: its low 32 bits are those modulo 2^32
        for (char c : operand) number = number * 10u + static_cast<uint64_t>(c - '0');
        token.kind = ValueToken::kNumber;
        token.number = number;
      } else if (const ValueKeyword* keyword = findValueKeyword(operand)) {
        token = keywordToken(*keyword);
      } else {
        if (messages != nullptr) {
          const int shown = operand.size() > INT_MAX ? INT_MAX : static_cast<int>(operand.size());
          printMessage(*messages, message::kInvalidKeyword, shown,
                       operand.data());
        }
        return ValueResult::kInvalidOperand;
      }
      tokens.push_back(token);
    }
    if (*p == ')') {
      if (!nested) return ValueResult::kUnmatchedClose;
      ++p;
      tokens.push_back({ValueToken::kClose});
      return ValueResult::kWritten;
    }
    if (*p == '\0') break;
    const int code = operatorCode(*p);
    if (code == 0) return ValueResult::kBadCharacter;
    tokens.push_back({ValueToken::kOperator, code});
    ++p;
  }
  return ValueResult::kWritten;
}

// The exact value of an operand token; the node keywords read `node`, the
// currentNode in a template. A count is widened with its sign, so that its
// low 32 bits are the count itself.
uint64_t exactValue(const ValueInputs& inputs, const ValueToken& token) {
  const NodeStats* node = inputs.node;
  switch (token.kind) {
    case ValueToken::kNumber: return token.number;
    case ValueToken::kRun: return inputs.counts.*token.runField;
    case ValueToken::kCount: return static_cast<uint64_t>(int64_t{inputs.counts.*token.countField});
    case ValueToken::kTemplateCount: return static_cast<uint64_t>(int64_t{inputs.patternCount});
    case ValueToken::kTotals: return inputs.counts.totals.*token.nodeField;
    case ValueToken::kNode: return node != nullptr ? node->*token.nodeField : 0;
    default: return 0;
  }
}

// The operand in the arithmetic's width: a value tag reads the low 32 bits
// as a signed number.
template <typename Int>
Int tokenValue(const ValueInputs& inputs, const ValueToken& token) {
  const uint64_t exact = exactValue(inputs, token);
  if constexpr (sizeof(Int) == sizeof(int32_t)) {
    return reportValue(exact);
  } else {
    return static_cast<Int>(exact);
  }
}

// The value of one level of tokens from `token`, folded as its operands
// arrive (ExpressionLevel).
template <typename Int>
Int runLevel(const ValueInputs& inputs, const ValueToken*& token) {
  ExpressionLevel<Int> level;
  while (token->kind != ValueToken::kEnd) {
    Int operand = 0;
    if (token->kind == ValueToken::kOpen) {
      ++token;
      operand = runLevel<Int>(inputs, token);
    } else {
      operand = tokenValue<Int>(inputs, *token++);
    }
    appendOperand(level, operand);
    if (token->kind == ValueToken::kClose) {
      ++token;
      break;
    }
    if (token->kind == ValueToken::kEnd) break;
    level.nextOperator = token->code;
    ++token;
  }
  return reduceExpression(level);
}

// Reads and evaluates a whole expression in the width of Int.
template <typename Int>
ValueResult evaluateIn(const ValueInputs& inputs, MessageSink& messages, const char* text,
                       Int* value) {
  std::vector<ValueToken> tokens;
  const char* p = text;
  const ValueResult result = compileLevel(p, false, tokens, &messages);
  if (result != ValueResult::kWritten) return result;
  tokens.push_back({ValueToken::kEnd});
  const ValueToken* token = tokens.data();
  *value = runLevel<Int>(inputs, token);
  return ValueResult::kWritten;
}

}  // namespace

namespace {

// Reads the tag into `value`: kWritten, the expression's failure or
// kUnknownModifier; the failure's message is printed through `messages`
// when not null.
ValueResult readValueTag(const char* expression, const char* modifier, const char* argument,
                         CompiledValue& value, MessageSink* messages) {
  value.tokens.clear();
  const char* p = expression;
  const ValueResult result = compileLevel(p, false, value.tokens, messages);
  if (result != ValueResult::kWritten) return result;
  value.tokens.push_back({ValueToken::kEnd});
  value.argument = argument;
  if (modifier == nullptr || *modifier == '\0' || keywordMatches(modifier, "Int")) {
    value.format = formatInt;
  } else if (keywordMatches(modifier, "Time")) {
    value.format = formatTime;
  } else if (keywordMatches(modifier, "Size")) {
    value.format = formatSize;
  } else {
    if (messages != nullptr) printMessage(*messages, message::kUnknownModifier, modifier);
    return ValueResult::kUnknownModifier;
  }
  return ValueResult::kWritten;
}

}  // namespace

bool compileValue(const char* expression, const char* modifier, const char* argument,
                  CompiledValue& value) {
  return readValueTag(expression, modifier, argument, value, nullptr) == ValueResult::kWritten;
}

ValueResult writeCompiledValue(ReportContext& report, const CompiledValue& value) {
  const ValueToken* token = value.tokens.data();
  // Only Int's width of 0 fails a format.
  return value.format(report, runLevel<int32_t>(valueInputsOf(report), token), value.argument)
             ? ValueResult::kWritten
             : ValueResult::kZeroWidth;
}

int operatorCode(char character) {
  for (const Operator& op : kOperatorTable) {
    if (op.character == character) return op.code;
  }
  return 0;
}

int operatorPrecedence(int code) {
  for (const Operator& op : kOperatorTable) {
    if (op.code == code) return op.precedence;
  }
  return 0;
}

bool isAllDigits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

ValueResult evaluateExpression(const ValueInputs& inputs, MessageSink& messages, const char* text,
                               int32_t* value) {
  return evaluateIn(inputs, messages, text, value);
}

ValueResult evaluateExactExpression(const ValueInputs& inputs, MessageSink& messages,
                                    const char* text, int64_t* value) {
  return evaluateIn(inputs, messages, text, value);
}

ValueResult evaluateField(ReportContext& report, const char* expression, const char* modifier,
                          const char* argument) {
  // Only a tag that compileValue refused comes here (template_line.cc),
  // to fail with its message: a value of its own costs nothing that counts.
  CompiledValue value;
  const ValueResult result = readValueTag(expression, modifier, argument, value, &report.messages);
  if (result != ValueResult::kWritten) return result;
  return writeCompiledValue(report, value);
}

size_t valueKeywordCount() { return std::size(kValueKeywords); }

namespace {

constexpr ValueKeywordEntry entryOf(const ValueKeyword& keyword) {
  ValueKeywordScope scope = ValueKeywordScope::kNode;
  if (keyword.source == Source::Template) {
    scope = ValueKeywordScope::kTemplate;
  } else if (keyword.source != Source::Node) {
    scope = ValueKeywordScope::kTotal;
  }
  return {keyword.name, scope};
}

constexpr std::array<ValueKeywordEntry, std::size(kValueKeywords)> keywordEntries() {
  std::array<ValueKeywordEntry, std::size(kValueKeywords)> entries{};
  for (size_t k = 0; k < entries.size(); ++k) entries[k] = entryOf(kValueKeywords[k]);
  return entries;
}

constexpr FigureKeys kFigureKeys = figureKeysOf(keywordEntries());
static_assert(kFigureKeys.totalCount == kTotalFigures && kFigureKeys.nodeCount == kNodeFigures,
              "the value keywords are the figures of report/figures.h");
static_assert(kFigureKeys.nodesHaveTotals, "each Node keyword has its Total keyword");

}  // namespace

const FigureKeys& figureKeys() { return kFigureKeys; }

ValueKeywordEntry valueKeywordAt(size_t index) { return entryOf(kValueKeywords[index]); }

int32_t valueKeywordFigure(const ValueInputs& inputs, size_t index) {
  return tokenValue<int32_t>(inputs, keywordToken(kValueKeywords[index]));
}

uint64_t valueKeywordExact(const ValueInputs& inputs, size_t index) {
  return exactValue(inputs, keywordToken(kValueKeywords[index]));
}
