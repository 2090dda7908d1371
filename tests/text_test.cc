#include "config/text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  std::string text;
  const char* keyword;
  int expected;
};

TEST(KeywordMatchesTest, ComparesOverTheKeywordLengthIgnoringCase) {
  const std::vector<MatchCase> cases = {
      {"LOGFILE x", "LOGFILE", 0},
      {"logFile", "LOGFILE", 0},
      {"LOGFILEX", "LOGFILE", 0},       // more letters after the keyword still match
      {"LOGFIL", "LOGFILE", 1},         // shorter text: its terminator differs
      {"", "CM", 1},
      {"C", "CM", 1},
      {"cm", "CM", 0},
      {"cM8", "CM", 0},
      {"LOGFILF", "LOGFILE", 1},
      {"NodeCycle", "nodecycle", 0},    // either side may be in lower case
      {"{", "[", 1},                    // only a-z are upper-cased
      {"`", "@", 1},
      {"~", "^", 1},
      {"\xE0", "\xC0", 1},              // bytes above 127 stay as they are
      {"\xE0x", "\xE0X", 0},
      {"1a", "1A", 0},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(keywordMatches(c.text.c_str(), c.keyword, std::string(c.keyword).size()),
              c.expected)
        << "text '" << c.text << "' keyword '" << c.keyword << "'";
  }
}

TEST(KeywordMatchesTest, LengthLimitsTheComparison) {
  EXPECT_EQ(keywordMatches("TZX", "TZA", 2), 0);
  EXPECT_EQ(keywordMatches("anything", "other", 0), 0);
  // Both texts end inside the length: equal, and nothing beyond is read.
  EXPECT_EQ(keywordMatches("ab", "AB", 10), 0);
}

struct TrimCase {
  std::string input;
  std::string expected;
};

std::string trimmedLeft(std::string text) {
  trimLeft(text.data());
  return std::string(text.c_str());
}

std::string trimmedRight(std::string text) {
  trimRight(text.data());
  return std::string(text.c_str());
}

TEST(TrimLeftTest, RemovesLeadingBlanksAndTabsOnly) {
  const std::vector<TrimCase> cases = {
      {" \t abc ", "abc "},
      {"abc", "abc"},
      {"", ""},
      {"   \t", ""},
      {"\r\n x", "\r\n x"},       // CR and LF are not blanks here
      {"\t\rx", "\rx"},
      {" a b ", "a b "},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(trimmedLeft(c.input), c.expected) << "input '" << c.input << "'";
  }
}

TEST(TrimRightTest, CutsLineEndsAndTrailingBlanks) {
  const std::vector<TrimCase> cases = {
      {"abc", "abc"},
      {"abc \t\r\n", "abc"},
      {"abc\r\n \t", "abc"},
      {"abc\n", "abc"},
      {"a\rb\n", "a\rb"},           // a CR before the last other character stays
      {"a \r b", "a \r b"},
      {" \t\r\n", " \t"},           // only blanks and tabs left: they are kept
      {"  ", "  "},
      {" \r ", " "},
      {"\r \r", ""},
      {"\r\n", ""},
      {"", ""},
      {" x ", " x"},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(trimmedRight(c.input), c.expected) << "input '" << c.input << "'";
  }
}

}  // namespace
