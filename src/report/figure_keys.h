// The keys of the figures (figures.h), computed by the compiler from the
// value keyword table: every Total keyword in table order, then every Node
// keyword with the session counts first, each under its keyword in snake
// case ("TotalInMail" -> "in_mail"; the station's two durations say their
// unit: "busy_seconds", "online_seconds"). values.cc builds them beside the
// table and checks with static_assert that the table holds the figures.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "report/figures.h"
#include "report/values.h"

constexpr size_t kFigureKeySize = 24;

struct FigureKey {
  size_t keyword = 0;  // index in the value keyword table
  std::array<char, kFigureKeySize> key{};
  int total = -1;  // node figures: the total figure of the same counter
};

struct FigureKeys {
  std::array<FigureKey, kTotalFigures> totals{};
  std::array<FigureKey, kNodeFigures> nodes{};
  int totalCount = 0;  // of the keyword table: kTotalFigures when it fits
  int nodeCount = 0;   // kNodeFigures when it fits
  bool nodesHaveTotals = false;
};

constexpr std::array<char, kFigureKeySize> figureKeyOf(std::string_view keyword) {
  std::array<char, kFigureKeySize> key{};
  if (keyword == "TotalBusy") keyword = "TotalBusySeconds";
  if (keyword == "TotalOnline") keyword = "TotalOnlineSeconds";
  const std::string_view name = keyword.substr(keyword.starts_with("Total") ? 5 : 4);
  size_t length = 0;
  for (size_t i = 0; i < name.size() && length + 2 < kFigureKeySize; ++i) {
    const char c = name[i];
    if (c >= 'A' && c <= 'Z') {
      if (i > 0) key[length++] = '_';
      key[length++] = static_cast<char>(c - 'A' + 'a');
    } else {
      key[length++] = c;
    }
  }
  return key;
}

template <size_t N>
constexpr FigureKeys figureKeysOf(const std::array<ValueKeywordEntry, N>& keywords) {
  FigureKeys keys;
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t k = 0; k < N; ++k) {
      const ValueKeywordEntry& entry = keywords[k];
      const bool sessions = entry.name == "NodeIns" || entry.name == "NodeOuts";
      if (entry.scope == ValueKeywordScope::kTotal && pass == 0) {
        if (keys.totalCount < kTotalFigures) {
          keys.totals[static_cast<size_t>(keys.totalCount)] = {k, figureKeyOf(entry.name)};
        }
        ++keys.totalCount;
      } else if (entry.scope == ValueKeywordScope::kNode && sessions == (pass == 0)) {
        if (keys.nodeCount < kNodeFigures) {
          keys.nodes[static_cast<size_t>(keys.nodeCount)] = {k, figureKeyOf(entry.name)};
        }
        ++keys.nodeCount;
      }
    }
  }
  keys.nodesHaveTotals = true;
  for (FigureKey& node : keys.nodes) {
    for (int t = 0; t < kTotalFigures; ++t) {
      if (keys.totals[static_cast<size_t>(t)].key == node.key) node.total = t;
    }
    keys.nodesHaveTotals = keys.nodesHaveTotals && node.total >= 0;
  }
  return keys;
}

// The keys of the value keyword table.
const FigureKeys& figureKeys();
