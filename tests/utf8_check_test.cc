// Telling a UTF-8 template from a code page 437 one, a piece at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/utf8_check.h"

// A text without a byte above 127 is expected to answer false, the empty one included, and one bad
// byte spoils a text that is otherwise good. The `true` passed to isUtf8Text says the text has
// ended.
TEST(Utf8Check, WholeTexts) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
  };
  // The boundary cases turn on the second byte. E0 9F BF would decode to U+07FF, which fits in two
  // bytes, while E0 A0 80 is U+0800, the first that needs three.
  const Case cases[] = {
      {"ASCII only", "Dials #TotalDials#\n", false},
      {"a full block in UTF-8", "Busy \xE2\x96\x88\n", true},
      {"two and four bytes", "\xC3\xA9 \xF0\x9F\x93\x88", true},
      {"a full block in code page 437", "Busy \xDB\n", false},
      {"UTF-8 and one code page 437 byte", "\xE2\x96\x88 \xB0", false},
      {"a lone continuation byte", "\x80", false},
      {"C0 and C1 never lead", "\xC0\x80 \xC1\xBF", false},
      {"an overlong three-byte form", "\xE0\x9F\xBF", false},
      {"the smallest three-byte form", "\xE0\xA0\x80", true},
      {"a surrogate", "\xED\xA0\x80", false},
      {"the last before the surrogates", "\xED\x9F\xBF", true},
      {"an overlong four-byte form", "\xF0\x8F\xBF\xBF", false},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false},
      {"F5 never leads", "\xF5\x80\x80\x80", false},
      {"a lead byte followed by ASCII", "\xE2\x96x", false},
      {"cut at the end", "\xE2\x96\x88\xE2\x96", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Utf8Check check;
    feedUtf8(check, c.text.data(), c.text.size());
    EXPECT_EQ(isUtf8Text(check, true), c.utf8);
  }
}

TEST(Utf8Check, ACharacterCutBetweenPiecesIsStillOne) {
  const std::string text = "ab\xF0\x9F\x93\x88" "cd";
  // Both ends are included, so one piece is empty at cut 0 and at the last cut. Cuts 3, 4 and 5
  // fall inside the four-byte character, which starts at index 2.
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    SCOPED_TRACE(cut);
    Utf8Check check;
    feedUtf8(check, text.data(), cut);
    feedUtf8(check, text.data() + cut, text.size() - cut);
    EXPECT_TRUE(isUtf8Text(check, true));
  }
  // Reading that stopped inside a character does not hold it against the
  // text; the end of the text does.
  Utf8Check check;
  // Two of the three bytes of E2 96 xx are pending here.
  feedUtf8(check, "\xC3\xA9\xE2\x96", 4);
  EXPECT_TRUE(isUtf8Text(check, false));
  EXPECT_FALSE(isUtf8Text(check, true));
}
