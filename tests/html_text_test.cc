// The page's text: what a title or a message may hold stands as text, in
// UTF-8, whatever its bytes.
#include <gtest/gtest.h>

#include <string>

#include "page/html_charts.h"
#include "text/html_text.h"

namespace {

std::string html(const std::string& text, TextBytes bytes = TextBytes::kUtf8) {
  std::string out;
  appendHtmlText(out, text, bytes);
  return out;
}

}  // namespace

TEST(HtmlText, MarkupStandsAsItsCharacters) {
  EXPECT_EQ(html("<b class=\"x\">Tom & Jerry's</b>"),
            "&lt;b class=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/b&gt;");
  EXPECT_EQ(html("a\tb\nc"), "a\tb\nc");
  // Other control characters may not stand in a page.
  EXPECT_EQ(html(std::string("a\x01" "b\x7F" "c\0d", 7)),
            "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d");
}

TEST(HtmlText, WellFormedUtf8IsKeptAndAnyOtherByteIsCodePage437) {
  EXPECT_EQ(html("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x93\xAC"),
            "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x93\xAC");
  // 0x9A is U with diaeresis, 0xB0 light shade.
  EXPECT_EQ(html("\x9A\xB0"), "\xC3\x9C\xE2\x96\x91");
  // An overlong form, a surrogate, a code point past U+10FFFF and a cut
  // sequence are no UTF-8: each of their bytes is a character of its own.
  EXPECT_EQ(html("\xC0\xAF"), "\xE2\x94\x94\xC2\xBB");
  EXPECT_EQ(html("\xED\xA0\x80"), "\xCF\x86\xC3\xA1\xC3\x87");
  EXPECT_EQ(html("\xF4\x90\x80\x80"), "\xE2\x8C\xA0\xC3\x89\xC3\x87\xC3\x87");
  EXPECT_EQ(html("x\xE2\x82"), "x\xCE\x93\xC3\xA9");
}

TEST(HtmlText, MessagesAreCodePage437Throughout) {
  EXPECT_EQ(html("\xC3\xBC", TextBytes::kCp437), "\xE2\x94\x9C\xE2\x95\x9D");
  EXPECT_EQ(html("<\x9A>", TextBytes::kCp437), "&lt;\xC3\x9C&gt;");
}

// A C1 control or a noncharacter in well-formed UTF-8 becomes one U+FFFD,
// as other control characters do; its neighbours on either side of each
// range are kept.
TEST(HtmlText, C1ControlsAndNoncharactersBecomeTheReplacementCharacter) {
  const std::string kFffd = "\xEF\xBF\xBD";
  struct Case {
    const char* name;
    std::string text;
    std::string html;  // empty: the text itself
  };
  const Case cases[] = {
      {"U+007F", "\x7F", kFffd},
      {"U+0080", "\xC2\x80", kFffd},
      {"U+0085 (next line)", "\xC2\x85", kFffd},
      {"U+009F", "\xC2\x9F", kFffd},
      {"U+00A0", "\xC2\xA0", ""},
      {"U+200F (right-to-left mark)", "\xE2\x80\x8F", ""},
      {"U+2029", "\xE2\x80\xA9", ""},
      {"U+202A (embedding)", "\xE2\x80\xAA", kFffd},
      {"U+202E (override)", "\xE2\x80\xAE", kFffd},
      {"U+202F", "\xE2\x80\xAF", ""},
      {"U+2065", "\xE2\x81\xA5", ""},
      {"U+2066 (isolate)", "\xE2\x81\xA6", kFffd},
      {"U+2069 (pop isolate)", "\xE2\x81\xA9", kFffd},
      {"U+206A", "\xE2\x81\xAA", ""},
      {"U+FDCF", "\xEF\xB7\x8F", ""},
      {"U+FDD0", "\xEF\xB7\x90", kFffd},
      {"U+FDEF", "\xEF\xB7\xAF", kFffd},
      {"U+FDF0", "\xEF\xB7\xB0", ""},
      {"U+FFFD", "\xEF\xBF\xBD", ""},
      {"U+FFFE", "\xEF\xBF\xBE", kFffd},
      {"U+FFFF", "\xEF\xBF\xBF", kFffd},
      {"U+10000", "\xF0\x90\x80\x80", ""},
      {"U+1FFFD", "\xF0\x9F\xBF\xBD", ""},
      {"U+1FFFE", "\xF0\x9F\xBF\xBE", kFffd},
      {"U+1FFFF", "\xF0\x9F\xBF\xBF", kFffd},
      {"U+20000", "\xF0\xA0\x80\x80", ""},
      {"U+EFFFE", "\xF3\xAF\xBF\xBE", kFffd},
      {"U+10FFFD", "\xF4\x8F\xBF\xBD", ""},
      {"U+10FFFE", "\xF4\x8F\xBF\xBE", kFffd},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", kFffd},
      {"among other text", "Station\xC2\x85" "2:5020/10\xEF\xBF\xBF!",
       "Station" + kFffd + "2:5020/10" + kFffd + "!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(html(c.text), c.html.empty() ? c.text : c.html);
  }
  // In code page 437 the same bytes are letters and lines: 0xC2 is a box
  // drawing T (U+252C), 0x85 a with grave (U+00E0).
  EXPECT_EQ(html("\xC2\x85", TextBytes::kCp437), "\xE2\x94\xAC\xC3\xA0");
}

// The numbers of the page's drawings: rounded once to their places, halves
// away from zero, trailing zeros dropped.
TEST(HtmlText, DecimalsAreRoundedOnceAndTheirTrailingZerosDropped) {
  struct Case {
    double value;
    int places;
    const char* text;
  };
  const Case cases[] = {
      {7.0, 2, "7"},
      {752.0, 1, "752"},
      {12.5, 1, "12.5"},
      {12.5, 2, "12.5"},
      {0.05, 2, "0.05"},
      {1.005, 2, "1"},      // 1.00499999999999989...
      {0.125, 2, "0.13"},   // exact: the half goes up
      {0.25, 1, "0.3"},
      {0.999, 2, "1"},
      {0.04, 1, "0"},
      {-1.25, 1, "-1.3"},   // the half away from zero
      {-2.5, 0, "-3"},
      {3.14159, 3, "3.142"},
      {0.0005, 3, "0.001"},
      // The largest double below 0.5, times ten: adding a half before
      // cutting would round it up to 1.
      {0.49999999999999994 / 10, 1, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " to " << c.places);
    std::string out = "x=";
    appendDecimal(out, c.value, c.places);
    EXPECT_EQ(out, std::string("x=") + c.text);
  }
}

// The bad-answer strip's levels: quarters of the busiest slot, so that a
// busy station's strip shows more than "four or more".
TEST(HtmlBadStrip, LevelsAreQuartersOfTheBusiestSlot) {
  struct Case {
    uint64_t count, most;
    int level;
  };
  const Case cases[] = {
      {0, 0, 0},     {0, 9, 0},     {1, 1, 4},     {1, 4, 1},      {2, 4, 2},
      {4, 4, 4},     {1, 100, 1},   {25, 100, 1},  {26, 100, 2},   {50, 100, 2},
      {51, 100, 3},  {75, 100, 3},  {76, 100, 4},  {100, 100, 4},  {3, 10, 2},
      {uint64_t{1} << 33, uint64_t{1} << 34, 2},  // exact past 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(badStripLevel(c.count, c.most), c.level) << c.count << " of " << c.most;
  }
}

// A text's first characters as the page reads them: a UTF-8 sequence is
// one character and never split, any other byte is one.
TEST(HtmlText, APrefixOfCharactersSplitsNoSequence) {
  struct Case {
    std::string text;
    size_t characters;
    size_t bytes;
  };
  const Case cases[] = {
      {"abc", 2, 2},
      {"abc", 5, 3},
      {"abc", 0, 0},
      {"\xC3\xBC" "x", 1, 2},
      {"\xF0\x9F\x98\x80z", 1, 4},
      {"\xC3x", 1, 1},          // a lead byte without its follower: code page 437
      {"\x9A\xC3\xBC", 2, 3},   // a code page 437 byte, then UTF-8
      {"\xE2\x80\xAE" "ab", 2, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(htmlTextPrefix(c.text, c.characters), c.bytes) << c.text << " " << c.characters;
  }
}
