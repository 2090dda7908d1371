// The page's figures as text: the one rule of rounding of sizes, counts
// with their thousands apart, and shares that stay apart when small.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/figure_text.h"

namespace {

struct SizeCase {
  uint64_t bytes;
  const char* text;
};

TEST(FigureText, SizesRoundToTheNearestTenthBelow100OfTheirUnit) {
  const SizeCase cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},  // a half rounds up
      {99940, "99.9 kB"},
      {99949, "99.9 kB"},
      {99950, "100 kB"},
      {99960, "100 kB"},
      {100000, "100 kB"},
      {100499, "100 kB"},
      {100500, "101 kB"},
      {999499, "999 kB"},
      {999500, "1.0 MB"},  // 1000 kB would not stay below 1000
      {77600000, "77.6 MB"},
      {96000000, "96.0 MB"},  // the ".0" kept
      {99960000, "100 MB"},
      {999499999, "999 MB"},
      {999500000, "1.0 GB"},
      {2070663846, "2.1 GB"},
      {2033567034, "2.0 GB"},
      {4104230880, "4.1 GB"},  // the two above, added,
      {99949999999, "99.9 GB"},
      {99950000000, "100 GB"},
      {999499999999, "999 GB"},
      {999500000000, "1.0 TB"},
      {1000000000000, "1.0 TB"},
      {15500000000000, "15.5 TB"},
      {999500000000000, "1.0 PB"},
      {999500000000000000, "1.0 EB"},
      {UINT64_MAX, "18.4 EB"},
  };
  for (const SizeCase& c : cases) {
    std::string out;
    appendSize(out, c.bytes);
    EXPECT_EQ(out, c.text) << c.bytes << " bytes";
  }
}

TEST(FigureText, CountsHaveACommaBetweenThousands) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {16000, "16,000"},
      {999999, "999,999"},
      {1224614, "1,224,614"},
      {4294967295, "4,294,967,295"},
      {-1, "-1"},
      {-12000, "-12,000"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendCount(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(FigureText, SharesKeepATenthFrom1PercentAndTwoDigitsBelow) {
  const struct {
    uint64_t part;
    uint64_t whole;
    const char* text;
  } cases[] = {
      {0, 0, "0%"},
      {0, 100, "0%"},
      {1, 1, "100.0%"},
      {1, 8, "12.5%"},
      {1, 3, "33.3%"},
      {2, 3, "66.7%"},  // to the nearest tenth
      {1, 100, "1.0%"},
      {996, 100000, "1.0%"},  // 0.996% rounds to the tenths of 1%
      {47, 10000, "0.47%"},
      {1, 16000, "0.0063%"},
      {996, 1000000, "0.10%"},  // 0.0996% is not "0.100%"
      {1, 1000000, "0.00010%"},
      {1, UINT64_MAX, "0.0000000000000000054%"},
      {UINT64_MAX - 1, UINT64_MAX, "100.0%"},
  };
  for (const auto& c : cases) {
    std::string out;
    appendShare(out, c.part, c.whole);
    EXPECT_EQ(out, c.text) << c.part << " of " << c.whole;
  }
}

}  // namespace
