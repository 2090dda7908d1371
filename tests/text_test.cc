#include "config/text.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  std::string text;
  const char* keyword;
  bool matches;
};

TEST(KeywordMatchesTest, ComparesOverTheKeywordLengthIgnoringCase) {
  const std::vector<MatchCase> cases = {
      {"LOGFILE x", "LOGFILE", true},
      {"logFile", "LOGFILE", true},
      {"LOGFILEX", "LOGFILE", true},     // more letters after the keyword still match
      {"LOGFIL", "LOGFILE", false},      // shorter text: its terminator differs
      {"", "CM", false},
      {"C", "CM", false},
      {"cm", "CM", true},
      {"cM8", "CM", true},
      {"LOGFILF", "LOGFILE", false},
      {"NodeCycle", "nodecycle", true},  // either side may be in lower case
      {"{", "[", false},                 // only a-z are upper-cased
      {"`", "@", false},
      {"~", "^", false},
      {"\xE0", "\xC0", false},           // bytes above 127 stay as they are
      {"\xE0x", "\xE0X", true},
      {"1a", "1A", true},
  };
  for (const MatchCase& c : cases) {
    EXPECT_EQ(keywordMatches(c.text.c_str(), c.keyword), c.matches)
        << "text '" << c.text << "' keyword '" << c.keyword << "'";
  }
}

TEST(KeywordMatchesTest, TheKeywordsLengthLimitsTheComparison) {
  EXPECT_TRUE(keywordMatches("TZX", std::string_view("TZA", 2)));
  EXPECT_TRUE(keywordMatches("anything", std::string_view()));
  // Both texts end inside the keyword: equal, and nothing beyond is read.
  EXPECT_TRUE(keywordMatches("ab", std::string_view("AB\0xyzabcd", 10)));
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
