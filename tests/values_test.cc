/*
 * Feeds template expressions and their format modifiers to the evaluator and compares the outcome
 * with tables of literal expectations. Rows that check report output go through evaluate, which
 * points the report at a memory stream, captures standard output around a single evaluateField
 * call and returns result code, report text and printed text together. The fixture's TestRun
 * supplies the counts that keywords read; gtest builds a new fixture for each test, so a test can
 * overwrite counts without disturbing another. Two tests also call the expression functions
 * directly, because exact 64-bit values come back through a pointer and not through the report.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "report/template.h"
#include "report/values.h"
#include "run/run_state.h"
#include "support/test_run.h"

namespace {

using enum ValueResult;  // the tables' results

// The report as an in-memory stream for the time of one evaluation.
class ReportCapture {
 public:
  explicit ReportCapture(TestRun& run) : run_(run) {
    // open_memstream keeps the addresses of data_ and size_ and brings both up to date when the
    // stream is flushed or closed, so neither may be read before that.
    stream_ = open_memstream(&data_, &size_);
    run_.report.out.stream = stream_;
  }
  // The order matters: the report is flushed while its stream is still attached, then detached so
  // that it keeps no pointer to a closed stream. The buffer is freed last, since fclose can still
  // write to it and the memory stream leaves its release to the caller.
  ~ReportCapture() {
    flushReport(run_.report);
    run_.report.out.stream = nullptr;
    std::fclose(stream_);
    std::free(data_);
  }
  // A copy would close the stream and free the buffer a second time, and the open stream would go
  // on updating the members of the first object.
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;
  // Two flushes in this order: the report into the stream, then the stream into data_ and size_.
  // The string is built with the size, so a null byte in the report would not cut it short.
  std::string text() {
    flushReport(run_.report);
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  TestRun& run_;
  FILE* stream_ = nullptr;
  char* data_ = nullptr;
  size_t size_ = 0;
};

// What one evaluateField call left behind. Report text and standard output are kept apart because
// messages about bad keywords and modifiers are expected on the latter while the report stays
// empty.
struct FieldResult {
  ValueResult result = ValueResult::kWritten;
  std::string report;
  std::string out;
};

// Runs one evaluation from an empty report. Standard output is captured only around evaluateField,
// and GetCapturedStdout must end each capture because gtest allows one at a time. The report text
// is copied out before capture goes out of scope and frees its buffer. A null modifier or argument
// means that the tag has none, which is not the same as an empty string.
FieldResult evaluate(TestRun& run, const std::string& expression, const char* modifier = nullptr,
                     const char* argument = nullptr) {
  ReportCapture capture(run);
  FieldResult field;
  testing::internal::CaptureStdout();
  field.result = evaluateField(run.report, expression.c_str(), modifier, argument);
  field.out = testing::internal::GetCapturedStdout();
  field.report = capture.text();
  return field;
}

std::string repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

class ValuesTest : public testing::Test {
 protected:
  void SetUp() override {
    // Two unlike values, so that a mixed-up keyword shows: TotalDials-TotalAnswers*2 is 152-74 =
    // 78.
    run.counts.dialCount = 152;
    run.counts.answerCount = 37;
  }
  TestRun run;
};

struct ExpressionCase {
  std::string expression;
  std::string written;
};

TEST_F(ValuesTest, ExpressionsFollowPrecedenceAndLeftToRightOrder) {
  // Division truncates toward zero and gives 0 for a divisor of 0. A missing operand counts as 0
  // before another operator or a closing parenthesis, so "5*-3" is 5*0-3 = -3 and "(5*)" is 0. An
  // operator at the very end of the text is dropped instead, so "5*" stays 5. Groups still open at
  // the end are closed there: "(5+3" is 8.
  const ExpressionCase cases[] = {
      {"2+3*4", "14"},
      {"(2+3)*4", "20"},
      {"10-4-3", "3"},
      {"2*3+4*5", "26"},
      {"7/2", "3"},
      {"0-7/2", "-3"},
      {"5/0", "0"},
      {"5/(3-3)", "0"},
      {"-5", "-5"},
      {"5*-3", "-3"},
      {"5+", "5"},
      {"5*", "5"},
      {"(5*)", "0"},
      {"(5+3", "8"},
      {"()", "0"},
      {"0-42", "-42"},
      {"8/2*3", "12"},
      {"8-2+3", "9"},
      {"100/7/2", "7"},
      {"2-3*4+10/3", "-7"},
      {"1+2*3-4/2+5*6/3", "15"},
      {"(((1+2)*3)-(4/(2)))", "7"},
      {"2*(3+4)*5", "70"},
      {"TotalDials-TotalAnswers*2", "78"},
      // No operand at all.
      {"", "0"},
      {"(", "0"},
      {"5+(", "5"},
      {"((", "0"},
  };
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.expression);
    FieldResult field = evaluate(run, c.expression);
    EXPECT_EQ(field.result, ValueResult::kWritten);
    EXPECT_EQ(field.report, c.written);
    EXPECT_EQ(field.out, "");
  }
}

TEST_F(ValuesTest, ArithmeticWrapsAt32Bits) {
  // Each step wraps, not just the final result: 0-2147483647-1 reaches the smallest value and one
  // more -1 turns it into 2147483647. Literals wrap the same way however many digits they have,
  // and leading zeros do not count toward the value.
  const ExpressionCase cases[] = {
      {"2147483647+1", "-2147483648"},
      {"0-2147483647-1-1", "2147483647"},
      {"65536*65536", "0"},
      {"65536*32768", "-2147483648"},
      // Literals are taken modulo 2^32 as signed values.
      {"2147483648", "-2147483648"},
      {"4294967295", "-1"},
      {"4294967296", "0"},
      {"4294967296+7", "7"},
      {"99999999999999999999", "1661992959"},
      {"000000000000000000042", "42"},
      // The one quotient that does not fit stays the smallest value.
      {"(0-2147483647-1)/(0-1)", "-2147483648"},
      {"2147483648/(0-1)", "-2147483648"},
      {"(0-2147483647-1)/1", "-2147483648"},
  };
  for (const ExpressionCase& c : cases) {
    SCOPED_TRACE(c.expression);
    FieldResult field = evaluate(run, c.expression);
    EXPECT_EQ(field.result, ValueResult::kWritten);
    EXPECT_EQ(field.report, c.written);
  }
}

TEST_F(ValuesTest, LongLevelsOperandsAndNestingAreEvaluatedInFull) {
  // Expected values follow from the repeat counts. "1" and fifteen "+1" make 16; twenty times
  // 1+2*3 makes 140; in the row that ends in "*3" only the last 1 is multiplied, so 100-29-3 = 68.
  // Thirty-one doublings reach 2^31, which wraps to the smallest value, and one more gives 0. The
  // parenthesis rows nest up to 1020 deep, with and without closing.
  const ExpressionCase cases[] = {
      {"1" + repeat("+1", 15), "16"},
      {"1" + repeat("+1", 39), "40"},
      {"1+2*3" + repeat("+1+2*3", 19), "140"},
      {"1" + repeat("*2", 31), "-2147483648"},
      {"1" + repeat("*2", 32), "0"},
      {"100" + repeat("-1", 30) + "*3", "68"},
      {"TotalDialsTodayAndTomorrow", "152"},
      {repeat("(", 510) + "7" + repeat(")", 510), "7"},
      {repeat("(", 1000) + "1+2", "3"},
      {repeat("(1+", 300) + "0" + repeat(")", 300), "300"},
      {repeat("(", 1020) + "9", "9"},
  };
  for (const ExpressionCase& c : cases) {
    // The trace shows at most 40 characters, since some of these expressions run to over a
    // thousand.
    SCOPED_TRACE(c.expression.substr(0, 40));
    FieldResult field = evaluate(run, c.expression);
    EXPECT_EQ(field.result, ValueResult::kWritten);
    EXPECT_EQ(field.report, c.written);
  }
}

// A row that must fail: out is the exact text expected on standard output, empty for failures that
// are reported by result code alone.
struct FailureCase {
  std::string expression;
  const char* modifier;
  ValueResult result;
  std::string out;
};

TEST_F(ValuesTest, FailuresWriteNothing) {
  // Digits and letters that touch form one operand, so "12ab" is an invalid keyword and not a
  // number followed by a bad character. A keyword must be present in full, which is why
  // "TotalDial" fails while longer spellings of TotalDials pass elsewhere. Modifiers follow the
  // same rule: "Tim" and "Siz" are unknown, "TIMES" and "sizes" are accepted.
  const FailureCase cases[] = {
      {"(5+3))", nullptr, kUnmatchedClose, ""},
      {"5)", nullptr, kUnmatchedClose, ""},
      {")", nullptr, kUnmatchedClose, ""},
      {"(5)+3)*2", nullptr, kUnmatchedClose, ""},
      {"5 + 3", nullptr, kBadCharacter, ""},
      {" 5", nullptr, kBadCharacter, ""},
      {"2(3)", nullptr, kBadCharacter, ""},
      {"5_1", nullptr, kBadCharacter, ""},
      {"5\xB0", nullptr, kBadCharacter, ""},
      {"(1+(5 3))", nullptr, kBadCharacter, ""},
      {"12ab", nullptr, kInvalidOperand, "\nERROR: Invalid keyword '12ab' in template"},
      {"Total", nullptr, kInvalidOperand, "\nERROR: Invalid keyword 'Total' in template"},
      {"TotalDial", nullptr, kInvalidOperand, "\nERROR: Invalid keyword 'TotalDial' in template"},
      {"5+Bogus*3", nullptr, kInvalidOperand, "\nERROR: Invalid keyword 'Bogus' in template"},
      // A failure inside a group is reported once, with its own code.
      {"(1+(2*foo))", nullptr, kInvalidOperand, "\nERROR: Invalid keyword 'foo' in template"},
      {"(1+(2*3))))", nullptr, kUnmatchedClose, ""},
      // When the expression fails, the modifier is not looked at.
      {"12ab", "Hours", kInvalidOperand, "\nERROR: Invalid keyword '12ab' in template"},
      {"5)", "Hours", kUnmatchedClose, ""},
      // A valid expression with an unknown modifier.
      {"42", "Hours", kUnknownModifier, "Unknown type modifier 'Hours'"},
      {"42", "Tim", kUnknownModifier, "Unknown type modifier 'Tim'"},
      {"42", "In", kUnknownModifier, "Unknown type modifier 'In'"},
      {"42", " Int", kUnknownModifier, "Unknown type modifier ' Int'"},
      {"42", "Siz", kUnknownModifier, "Unknown type modifier 'Siz'"},
  };
  for (const FailureCase& c : cases) {
    // A null modifier is replaced before the concatenation, as appending a null pointer to a
    // string is undefined.
    SCOPED_TRACE(c.expression + " / " + (c.modifier ? c.modifier : "(none)"));
    FieldResult field = evaluate(run, c.expression, c.modifier);
    EXPECT_EQ(field.result, c.result);
    EXPECT_EQ(field.out, c.out);
    EXPECT_EQ(field.report, "");
  }
}

TEST_F(ValuesTest, EveryKeywordReadsItsFieldByPrefixWithoutCase) {
  // The counts are exact; a value tag reads their low 32 bits.
  constexpr uint64_t kHigh = uint64_t{1} << 32;
  NodeStats node;
  // The low half is 3 and the high half is not zero: a tag must print 3, the exact evaluation 3 *
  // 2^32 + 3.
  run.counts.busySeconds = 3 * kHigh + 3;
  run.counts.onlineSeconds = 4;
  run.counts.nodeCount = 5;
  run.report.patternCount = 6;
  // Pairs with names by index, so both arrays must keep the same order.
  uint64_t NodeStats::*const fields[] = {
      &NodeStats::inMail,    &NodeStats::inEcho,    &NodeStats::inFiles,
      &NodeStats::outMail,   &NodeStats::outEcho,   &NodeStats::outFiles,
      &NodeStats::sentMail,  &NodeStats::sentEcho,  &NodeStats::sentFiles,
      &NodeStats::recvMail,  &NodeStats::recvEcho,  &NodeStats::recvFiles,
      &NodeStats::inElapsed, &NodeStats::outElapsed, &NodeStats::ins,
      &NodeStats::outs};
  const char* const names[] = {"InMail",    "InEcho",    "InFiles",   "OutMail",
                               "OutEcho",   "OutFiles",  "SentMail",  "SentEcho",
                               "SentFiles", "RecvMail",  "RecvEcho",  "RecvFiles",
                               "InElapsed", "OutElapsed", "Ins",      "Outs"};
  // Every field gets its own low half, 100 to 115 in the totals and 200 to 215 in the node, so a
  // keyword wired to the wrong field gives a wrong number. OutMail, at index 3, is 103 in the
  // totals and 203 in the node.
  for (int i = 0; i < 16; ++i) {
    run.counts.totals.*fields[i] = static_cast<uint64_t>(i) * kHigh + 100 + i;
    node.*fields[i] = 2 * kHigh + 200 + i;
  }

  // value is what a tag prints while a current node is set, valueWithoutNode what it prints when
  // there is none. The two differ only for keywords that read the node's own fields.
  struct KeywordCase {
    std::string keyword;
    int32_t value;
    int32_t valueWithoutNode;
    uint64_t exact = 0;  // when not value
  };
  std::vector<KeywordCase> cases = {
      {"TotalDials", 152, 152}, {"TotalAnswers", 37, 37}, {"TotalBusy", 3, 3, 3 * kHigh + 3},
      {"TotalOnline", 4, 4}};
  for (int i = 0; i < 16; ++i) {
    cases.push_back({std::string("Total") + names[i], 100 + i, 100 + i,
                     static_cast<uint64_t>(i) * kHigh + 100 + i});
  }
  cases.push_back({"TotalLinks", 5, 5});
  // NodeLinks reads the report's patternCount, not the node, so it stays 6 without a current node.
  cases.push_back({"NodeLinks", 6, 6});
  for (int i = 0; i < 16; ++i) {
    cases.push_back({std::string("Node") + names[i], 200 + i, 0, 2 * kHigh + 200 + i});
  }
  // The last loop uses one index for cases and for the keyword table, so the sizes must agree
  // before it runs. A new keyword needs a row at the same position here as in the table.
  ASSERT_EQ(cases.size(), 38u);
  ASSERT_EQ(valueKeywordCount(), 38u);

  for (const KeywordCase& c : cases) {
    std::string lower = c.keyword;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string upper = c.keyword;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // None of the keywords begins with another, so trailing text such as "Today" or "9" leaves no
    // doubt about which one is meant.
    for (const std::string& operand : {c.keyword, lower, upper + "Today", c.keyword + "9"}) {
      SCOPED_TRACE(operand);
      run.report.currentNode = nullptr;
      EXPECT_EQ(evaluate(run, operand).report, std::to_string(c.valueWithoutNode));
      run.report.currentNode = &node;
      EXPECT_EQ(evaluate(run, operand).report, std::to_string(c.value));
      // The outputs beyond the report read the same keyword exact.
      int64_t exact = -1;
      // exact starts at -1, a value no row expects, so a call that reports success without storing
      // a number is noticed.
      ASSERT_EQ(
          evaluateExactExpression(valueInputsOf(run.report), run.messages, operand.c_str(), &exact),
          ValueResult::kWritten);
      EXPECT_EQ(static_cast<uint64_t>(exact), c.exact != 0 ? c.exact : uint64_t(c.value));
    }
  }
  // The table's own view of each keyword: the exact value and the value
  // tag's, its low 32 bits.
  run.report.currentNode = nullptr;
  // The node is passed in the inputs here while the report has no current node, so these functions
  // must take it from their argument.
  for (size_t k = 0; k < valueKeywordCount(); ++k) {
    const KeywordCase& c = cases[k];
    SCOPED_TRACE(c.keyword);
    ASSERT_EQ(valueKeywordAt(k).name, c.keyword);
    EXPECT_EQ(valueKeywordFigure({run.counts, run.report.patternCount, &node}, k), c.value);
    EXPECT_EQ(valueKeywordExact({run.counts, run.report.patternCount, &node}, k),
              c.exact != 0 ? c.exact : uint64_t(c.value));
  }
}

// The exact arithmetic of the outputs beyond the report: 64 bits, where a
// value tag wraps at 32; the grammar and the division by 0 are the same.
TEST_F(ValuesTest, ExactExpressionsKeepWhatValueTagsWrap) {
  run.counts.totals.recvMail = 4000000000u;
  run.counts.totals.recvEcho = 3000000000u;
  run.counts.busySeconds = 0;
  // The tag column shows the wrap at each step: 7000000000 - 2 * 2^32 is -1589934592, and dividing
  // that by 1000000 gives -1589, where the exact result is 7000.
  const struct {
    const char* expression;
    int64_t exact;
    int32_t tag;
  } cases[] = {
      {"TotalRecvMail+TotalRecvEcho", 7000000000, -1589934592},
      {"TotalRecvMail*3/3", 4000000000, -294967296},
      {"(TotalRecvMail+TotalRecvEcho)/1000000", 7000, -1589},
      {"TotalRecvMail/TotalBusy", 0, 0},
      {"0-1", -1, -1},
      {"4294967296+1", 4294967297, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    int64_t exact = 0;
    ASSERT_EQ(
        evaluateExactExpression(valueInputsOf(run.report), run.messages, c.expression, &exact),
        ValueResult::kWritten);
    EXPECT_EQ(exact, c.exact);
    int32_t tag = 0;
    ASSERT_EQ(evaluateExpression(valueInputsOf(run.report), run.messages, c.expression, &tag),
              ValueResult::kWritten);
    EXPECT_EQ(tag, c.tag);
  }
  int64_t unused = 0;
  // Only the result code is checked on failure; nothing is expected of the value.
  EXPECT_EQ(evaluateExactExpression(valueInputsOf(run.report), run.messages, "5)", &unused),
            ValueResult::kUnmatchedClose);
  EXPECT_EQ(evaluateExactExpression(valueInputsOf(run.report), run.messages, "5 + 3", &unused),
            ValueResult::kBadCharacter);
}

struct FormatCase {
  std::string expression;
  const char* modifier;
  const char* argument;
  ValueResult result;
  std::string written;
};

// Standard output must stay empty for every row, including those that fail with kZeroWidth.
void expectFormats(TestRun& run, const std::vector<FormatCase>& cases) {
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.expression + " / " + (c.modifier ? c.modifier : "(none)") + " / " +
                 (c.argument ? c.argument : "(none)"));
    FieldResult field = evaluate(run, c.expression, c.modifier, c.argument);
    EXPECT_EQ(field.result, c.result);
    EXPECT_EQ(field.report, c.written);
    EXPECT_EQ(field.out, "");
  }
}

TEST_F(ValuesTest, IntFormatTakesAWidth) {
  // The argument is read as a leading integer: white space is skipped, a sign is allowed and
  // reading stops at the first other character, so "5,6" is 5. A negative width aligns left, and a
  // number wider than the field is never cut. No argument means no width, but an empty one reads
  // as 0 and fails. 4294967301 is 2^32 + 5, hence width 5.
  expectFormats(run, {
      {"42", nullptr, nullptr, kWritten, "42"},
      {"42", "", nullptr, kWritten, "42"},
      {"42", "Int", nullptr, kWritten, "42"},
      {"42", "Int", "5", kWritten, "   42"},
      {"42", "Int", "-5", kWritten, "42   "},
      {"42", "", "5", kWritten, "   42"},
      {"42", nullptr, "5", kWritten, "   42"},
      {"42", "Int", " 5", kWritten, "   42"},
      {"42", "Int", "\t\n\r 5", kWritten, "   42"},
      {"42", "Int", "+5", kWritten, "   42"},
      {"42", "Int", "5x", kWritten, "   42"},
      {"42", "Int", "5,6", kWritten, "   42"},
      {"42", "Int", "1", kWritten, "42"},
      {"123456", "Int", "3", kWritten, "123456"},
      {"123456", "Int", "-3", kWritten, "123456"},
      {"0-42", "Int", "5", kWritten, "  -42"},
      {"0-42", "Int", "-5", kWritten, "-42  "},
      {"2147483648", "Int", nullptr, kWritten, "-2147483648"},
      {"42", "Integer", "5", kWritten, "   42"},
      {"42", "INT", "5", kWritten, "   42"},
      // A width beyond 32 bits is taken modulo 2^32.
      {"42", "Int", "4294967301", kWritten, "   42"},
      // Widths that read as 0 fail without a message.
      {"42", "Int", "0", kZeroWidth, ""},
      {"42", "Int", "abc", kZeroWidth, ""},
      {"42", "Int", "", kZeroWidth, ""},
      {"42", "Int", "-0", kZeroWidth, ""},
      {"42", "Int", "- 5", kZeroWidth, ""},
      {"42", "", "0", kZeroWidth, ""},
      {"42", "Int", "4294967296", kZeroWidth, ""},
  });
}

TEST_F(ValuesTest, TimeFormatWritesHoursMinutesSeconds) {
  // Below one hour the hours are blanked with three spaces unless the argument begins with
  // ZeroHour in either case; unlike a width, it may not have a space in front. Seconds are read as
  // unsigned, so 0-1 is 4294967295: 1193046 hours, with 1695 seconds left for 28:15.
  expectFormats(run, {
      {"3725", "Time", nullptr, kWritten, "01:02:05"},
      {"59", "Time", nullptr, kWritten, "   00:59"},
      {"59", "Time", "ZeroHour", kWritten, "00:00:59"},
      {"59", "Time", "zerohour", kWritten, "00:00:59"},
      {"59", "Time", "ZeroHours", kWritten, "00:00:59"},
      {"59", "Time", "Zero", kWritten, "   00:59"},
      {"59", "Time", "", kWritten, "   00:59"},
      {"59", "Time", " ZeroHour", kWritten, "   00:59"},
      {"0", "Time", nullptr, kWritten, "   00:00"},
      {"0", "Time", "zerohour", kWritten, "00:00:00"},
      {"3599", "Time", nullptr, kWritten, "   59:59"},
      {"3600", "Time", nullptr, kWritten, "01:00:00"},
      {"3600", "Time", "ZeroHour", kWritten, "01:00:00"},
      {"360000", "Time", nullptr, kWritten, "100:00:00"},
      {"0-1", "Time", nullptr, kWritten, "1193046:28:15"},
      {"3725", "TIMES", nullptr, kWritten, "01:02:05"},
      {"3725", "time", nullptr, kWritten, "01:02:05"},
  });
}

TEST_F(ValuesTest, SizeFormatScalesToFiveColumns) {
  // Units step by 1000 and digits are cut, not rounded: 1999 gives 1.9K. The tenth is left out
  // when it is 0, as in 1050, and from 100 units up. M is the largest unit, so 1000M and beyond
  // take six columns with the padding. Only a "-" as the first character of the argument aligns
  // left.
  expectFormats(run, {
      {"0", "Size", nullptr, kWritten, "    0"},
      {"9", "Size", nullptr, kWritten, "    9"},
      {"10", "Size", nullptr, kWritten, "   10"},
      {"99", "Size", nullptr, kWritten, "   99"},
      {"999", "Size", nullptr, kWritten, "  999"},
      {"1000", "Size", nullptr, kWritten, "   1K"},
      {"1050", "Size", nullptr, kWritten, "   1K"},
      {"1999", "Size", nullptr, kWritten, " 1.9K"},
      {"9999", "Size", nullptr, kWritten, " 9.9K"},
      {"10000", "Size", nullptr, kWritten, "  10K"},
      {"10100", "Size", nullptr, kWritten, "10.1K"},
      {"99999", "Size", nullptr, kWritten, "99.9K"},
      {"100000", "Size", nullptr, kWritten, " 100K"},
      {"999999", "Size", nullptr, kWritten, " 999K"},
      {"1000000", "Size", nullptr, kWritten, "   1M"},
      {"1536000", "Size", nullptr, kWritten, " 1.5M"},
      {"9999999", "Size", nullptr, kWritten, " 9.9M"},
      {"10000000", "Size", nullptr, kWritten, "  10M"},
      {"99999999", "Size", nullptr, kWritten, "99.9M"},
      {"100000000", "Size", nullptr, kWritten, " 100M"},
      {"999999999", "Size", nullptr, kWritten, " 999M"},
      {"1000000000", "Size", nullptr, kWritten, " 1000M"},
      {"0-1", "Size", nullptr, kWritten, " 4294M"},
      {"1536000", "Size", "-", kWritten, "1.5M "},
      {"1000", "Size", "-x", kWritten, "1K   "},
      {"1000000000", "Size", "-", kWritten, "1000M "},
      {"10100", "Size", "-", kWritten, "10.1K"},
      {"1000", "Size", "x-", kWritten, "   1K"},
      {"1000", "Size", "", kWritten, "   1K"},
      {"1000", "SIZE", nullptr, kWritten, "   1K"},
      {"1000", "sizes", nullptr, kWritten, "   1K"},
  });
}

}  // namespace
