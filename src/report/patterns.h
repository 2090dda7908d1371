// Address patterns zone:net/node.point and the address cell of node lines.
// Each part of a pattern is "*" (any), digits (equal) or "!" and digits (not
// equal); empty digits mean 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "report/report_context.h"

enum class PartMode { Any, Equal, NotEqual };

struct PatternPart {
  PartMode mode = PartMode::Any;
  int64_t value = 0;  // a value beyond 32 bits never equals an address field
};

struct AddressPattern {
  PatternPart zone, net, node, point;
};

// Only this many leading characters of a pattern text are looked at.
constexpr int kPatternTextLimit = 28;

// Parses the first 28 characters of `text` (null counts as empty). Returns
// false for an invalid pattern; prints nothing.
bool parseAddressPattern(const char* text, AddressPattern* pattern);

bool matchAddressPattern(const AddressPattern& pattern, const NodeStats& record);

// The address "zone:net/node.point" of a node ("2:5020/10.0"), each part
// a 16-bit number, the one form of an address in every output. Returns
// its length; `out` holds kAddressTextSize bytes (no NUL is put).
constexpr size_t kAddressTextSize = 24;
size_t addressText(const NodeStats& record, char* out);

// Writes the address and a blank ("%d:%d/%d.%d ") left-aligned in 16
// columns; a longer text whole.
void writeAddressCell(ReportContext& report, const NodeStats& record);

// Prints "\nERROR: Invalid address '%s' in template" with the argument as
// written (null as empty).
void printInvalidAddress(MessageSink& messages, const char* argument);
