// Address patterns zone:net/node.point and the address cell of node lines.
#pragma once

#include <cstdint>

#include "app/run_state.h"

enum class PartMode { Any, Equal, NotEqual };

struct PatternPart {
  PartMode mode = PartMode::Any;
  int64_t value = 0;  // a value beyond 32 bits never equals an address field
};

struct AddressPattern {
  PatternPart zone, net, node, point;
};

// Parses the first 28 characters of `text` (null counts as empty). Returns
// false for an invalid pattern; prints nothing.
bool parseAddressPattern(const char* text, AddressPattern* pattern);

bool matchAddressPattern(const AddressPattern& pattern, const NodeStats& record);

// Writes "%d:%d/%d.%d " left-aligned in 16 columns.
void writeAddressCell(RunState& run, const NodeStats& record);
