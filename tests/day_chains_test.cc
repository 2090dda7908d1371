// The day count of a piece carried on from an anchor (stats/day_chains.h):
// the marks a piece notes while it counts, and the search a day over them,
// against the rule itself run over the piece's starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "stats/day_chains.h"

namespace {

// The day count's rule over `starts` from `anchor`, after a day was opened.
struct Chain {
  uint32_t opened = 0;
  Moment last = 0;
};

Chain plainChain(const std::vector<Moment>& starts, Moment anchor) {
  Chain chain{0, anchor};
  for (const Moment start : starts) {
    if (static_cast<int32_t>(start - chain.last) > 86400) {
      chain.last = start;
      ++chain.opened;
    }
  }
  return chain;
}

// The marks of `starts`, event i lying at offset i.
DayMarks marksOf(const std::vector<Moment>& starts) {
  DayMarks marks;
  for (size_t i = 0; i < starts.size(); ++i) noteDayMark(marks, starts[i], i);
  return marks;
}

// dayChainFrom over `starts`, whose walk finds the first start beyond a
// moment from an offset on; `walked` is the most events one walk visited.
struct Found {
  bool served;
  Chain chain;
  size_t walked;
};

Found chainFrom(const std::vector<Moment>& starts, Moment anchor) {
  const DayMarks marks = marksOf(starts);
  Found found{false, {}, 0};
  found.served = dayChainFrom(marks, anchor, &found.chain.opened, &found.chain.last,
                              [&](uint64_t offset, Moment moment, Moment* start, bool* failed) {
                                *failed = false;
                                const size_t from = static_cast<size_t>(offset);
                                for (size_t i = from; i < starts.size(); ++i) {
                                  found.walked = std::max(found.walked, i - from + 1);
                                  if (starts[i] > moment) {
                                    *start = starts[i];
                                    return true;
                                  }
                                }
                                return false;
                              });
  return found;
}

// Non-decreasing starts after `from` (2026-12-08 00:00 UTC), each step one
// of `steps`, drawn at random.
std::vector<Moment> startsOf(uint32_t seed, size_t count, const std::vector<uint32_t>& steps,
                             Moment from = 1796688000) {
  std::mt19937 random(seed);
  std::vector<Moment> starts;
  Moment at = from;
  for (size_t i = 0; i < count; ++i) {
    at += steps[random() % steps.size()];
    starts.push_back(at);
  }
  return starts;
}

}  // namespace

// From any anchor at or before the first start, the search gives the days
// that the rule opens over every start and the anchor it leaves: many
// starts a second (each step walks fewer than kMarkEvery events past a
// mark), hours and days apart, equal ones, and steps of a day and a second
// either side of it.
TEST(DayChains, TheSearchFromAnAnchorOpensTheDaysOfTheRule) {
  struct Case {
    const char* name;
    size_t count;
    std::vector<uint32_t> steps;
  };
  const Case cases[] = {
      {"dense", 300000, {0, 1, 1, 2}},
      {"sparse", 3000, {3600, 7200, 20000, 86400, 86401, 100000, 300000}},
      {"equal starts", 20000, {0, 0, 0, 0, 0, 0, 0, 40000}},
      {"steps about a day", 2000, {86399, 86400, 86401, 1}},
      {"one event", 1, {5}},
      {"kMarkEvery events", kMarkEvery, {500}},
      {"one more", kMarkEvery + 1, {500}},
  };
  for (const Case& c : cases) {
    for (const uint32_t seed : {1u, 2u, 3u}) {
      const std::vector<Moment> starts = startsOf(seed, c.count, c.steps);
      const Moment first = starts.front();
      const struct {
        const char* name;
        Moment anchor;
      } anchors[] = {
          {"the first start", first},
          {"a second before", first - 1},
          {"an hour before", first - 3600},
          {"a day before", first - 86400},
          {"a day and a second before", first - 86401},
          {"three days before", first - 3 * 86400},
          {"a year before", first - 365 * 86400},
      };
      for (const auto& a : anchors) {
        SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed) + ", anchor " + a.name);
        const Chain expected = plainChain(starts, a.anchor);
        const Found found = chainFrom(starts, a.anchor);
        ASSERT_TRUE(found.served);
        EXPECT_EQ(found.chain.opened, expected.opened);
        EXPECT_EQ(found.chain.last, expected.last);
        EXPECT_LE(found.walked, size_t{kMarkEvery} + 1);
      }
    }
  }
}

// Where the marks cannot tell, the search says so and the piece is walked
// again: an anchor after the first start, starts that decrease, an anchor
// 2^31 seconds or more before the last start (where the rule's signed
// difference is no longer the plain one), and a walk that fails. With no
// event the chain passes through.
TEST(DayChains, TheSearchRefusesWhatTheMarksCannotTell) {
  // In 2039, so that 2^31 seconds before the last start lies after 1970.
  const std::vector<Moment> rising = startsOf(4, 1000, {600, 3600, 90000}, 2200000000u);
  const Moment first = rising.front(), last = rising.back();
  std::vector<Moment> dip = rising;
  dip[700] = dip[699] - 1;  // one start before the one before it
  struct Case {
    const char* name;
    std::vector<Moment> starts;
    Moment anchor;
  };
  const Case cases[] = {
      {"an anchor a second after the first start", rising, first + 1},
      {"an anchor after the last start", rising, last + 1},
      {"starts that decrease once", dip, first - 100},
      {"an anchor 2^31 seconds before the last start", rising, last - (Moment{1} << 31)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(chainFrom(c.starts, c.anchor).served);
  }
  // Just within 2^31 seconds the search serves, and agrees with the rule.
  const Moment within = last - ((Moment{1} << 31) - 1);
  ASSERT_LE(within, first);
  const Found found = chainFrom(rising, within);
  ASSERT_TRUE(found.served);
  EXPECT_EQ(found.chain.opened, plainChain(rising, within).opened);
  EXPECT_EQ(found.chain.last, plainChain(rising, within).last);

  uint32_t opened = 7;
  Moment anchor = 0;
  const auto failing = [](uint64_t, Moment, Moment*, bool* failed) {
    *failed = true;
    return false;
  };
  EXPECT_FALSE(dayChainFrom(marksOf(rising), first - 86401, &opened, &anchor, failing));

  EXPECT_TRUE(dayChainFrom(DayMarks{}, 12345, &opened, &anchor, failing));
  EXPECT_EQ(opened, 0u);
  EXPECT_EQ(anchor, 12345u);
}
