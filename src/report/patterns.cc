#include "report/patterns.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "report/template.h"
#include "run/message_texts.h"
#include "run/messages.h"

namespace {

// Digits beyond this are not added any more: the value has long left the
// range of an address field, and int64 cannot overflow.
constexpr int64_t kSaturated = int64_t{1} << 40;

// Parses the part [begin, end). Returns false when it is invalid.
bool parsePart(const char* begin, const char* end, PatternPart* part) {
  if (end - begin == 1 && *begin == '*') {
    *part = {PartMode::Any, 0};
    return true;
  }
  part->mode = PartMode::Equal;
  if (begin < end && *begin == '!') {
    part->mode = PartMode::NotEqual;
    ++begin;
  }
  int64_t value = 0;
  for (const char* p = begin; p < end; ++p) {
    if (*p < '0' || *p > '9') return false;
    if (value < kSaturated) value = value * 10 + (*p - '0');
  }
  part->value = value;
  return true;
}

bool partMatches(const PatternPart& part, int32_t field) {
  switch (part.mode) {
    case PartMode::Any:
      return true;
    case PartMode::Equal:
      return field == part.value;
    case PartMode::NotEqual:
      return field != part.value;
  }
  return false;
}

}  // namespace

bool parseAddressPattern(const char* text, AddressPattern* pattern) {
  const char* begin = text != nullptr ? text : "";
  const char* end = begin + strnlen(begin, kPatternTextLimit);

  // Each separator is searched after the previous one; a later repeat of a
  // separator stays inside its part and fails the digit check.
  const char* colon = static_cast<const char*>(std::memchr(begin, ':', static_cast<size_t>(end - begin)));
  if (colon == nullptr) return false;
  const char* slash =
      static_cast<const char*>(std::memchr(colon + 1, '/', static_cast<size_t>(end - (colon + 1))));
  if (slash == nullptr) return false;
  const char* dot =
      static_cast<const char*>(std::memchr(slash + 1, '.', static_cast<size_t>(end - (slash + 1))));
  if (dot == nullptr) return false;

  AddressPattern parsed;
  if (!parsePart(begin, colon, &parsed.zone) ||
      !parsePart(colon + 1, slash, &parsed.net) ||
      !parsePart(slash + 1, dot, &parsed.node) ||
      !parsePart(dot + 1, end, &parsed.point)) {
    return false;
  }
  *pattern = parsed;
  return true;
}

bool matchAddressPattern(const AddressPattern& pattern, const NodeStats& record) {
  const NodeAddress address = nodeAddress(record);
  return partMatches(pattern.zone, address.zone) &&
         partMatches(pattern.net, address.net) &&
         partMatches(pattern.node, address.node) &&
         partMatches(pattern.point, address.point);
}

size_t addressText(const NodeStats& record, char* out) {
  // Four 16-bit numbers with their separators fill kAddressTextSize - 1
  // characters at most; without printf, as it is written once per node.
  char* end = out;
  const NodeAddress address = nodeAddress(record);
  const uint16_t parts[] = {address.zone, address.net, address.node, address.point};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) *end++ = ":/."[i - 1];
    end = std::to_chars(end, out + kAddressTextSize, parts[i]).ptr;
  }
  return static_cast<size_t>(end - out);
}

void writeAddressCell(ReportContext& report, const NodeStats& record) {
  char text[kAddressTextSize + 1];
  size_t length = addressText(record, text);
  text[length++] = ' ';
  reportField(report, text, length, 16, true);
}

void printInvalidAddress(MessageSink& messages, const char* argument) {
  printMessage(messages, message::kInvalidAddress,
               argument != nullptr ? argument : "");
}
