/*
 * Turns log records into lines of text and such lines back into record bytes. A line is split at
 * blanks into fields, and an index then moves through them: first the moment, then the event type,
 * then what that type carries. Both directions take their type names from one switch, so a name
 * added there is written and read alike. The parsers stop at the first wrong field and leave the
 * reason in the error string; bytes reach the caller's vector only after the whole line has been
 * accepted.
 */
#include "logs/log_text.h"

#include <charconv>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "time/utc_offset.h"

namespace {

// The largest 32-bit value, 4294967295, which bounds moments, durations and counters alike. It is
// 64 bits wide and signed so that a moment below zero or past the end can be compared before it is
// narrowed.
constexpr int64_t kMomentMax = 0xFFFFFFFFll;

// Null marks a code without a name. formatRecord writes such a code as code=N, and parseEvent
// accepts code=N for these alone, so each type has one spelling.
const char* typeName(uint8_t type) {
  switch (type) {
    case event::Answer: return "Answer";
    case event::Dial: return "Dial";
    case event::Terminal: return "Terminal";
    case event::BBS: return "BBS";
    case event::External: return "External";
    case event::Incoming: return "Incoming";
    case event::Outgoing: return "Outgoing";
    case event::Mark: return "Mark";
    case event::ByteMark: return "ByteMark";
    default: return nullptr;
  }
}

// The type code of a name; -1 for no name.
int typeOfName(std::string_view name) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    const char* known = typeName(static_cast<uint8_t>(code));
    if (known != nullptr && name == known) return code;
  }
  return -1;
}

// The fields are views into the line, so the text must outlive them. Runs of spaces and tabs count
// as one separator and no field is empty, which is what lets parseWhen and parseLine look at
// f[0][0] once the list is known not to be empty.
std::vector<std::string_view> splitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A decimal number of digits only, at most `max`.
bool parseNumber(std::string_view text, uint64_t max, uint64_t* value) {
  // Twenty digits is the length of the largest 64-bit number, 18446744073709551615. Longer text is
  // refused even when it begins with zeros.
  if (text.empty() || text.size() > 20) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // Twenty digits can still overflow: 99999999999999999999 passes the digit test, and from_chars
  // reports it in ec.
  return ec == std::errc() && ptr == text.data() + text.size() && *value <= max;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 2 * size hex digits.
bool parseHex(std::string_view text, uint8_t* out, size_t size) {
  // The length test keeps the indexes below within the text. When a later digit is bad, the bytes
  // before it are already in `out`, so callers must drop the result on false.
  if (text.size() != 2 * size) return false;
  for (size_t i = 0; i < size; ++i) {
    int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return true;
}

// Digits at the given positions of `text`, read as one decimal number.
bool digitsAt(std::string_view text, size_t from, size_t count, int* value) {
  *value = 0;
  // Each position is checked against the end, so short text fails instead of being read past. On
  // failure the value holds the digits read so far.
  for (size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    *value = *value * 10 + (text[i] - '0');
  }
  return true;
}

// The table allows February 29 days, and the leap year rule then takes the last one away where
// needed: 2000-02-29 passes, 1900-02-29 does not. The month is tested before it serves as the
// table's index, so that order must stay.
bool parseDate(std::string_view text, LocalDateTime* l) {
  static const int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!digitsAt(text, 0, 4, &l->year) || !digitsAt(text, 5, 2, &l->month) ||
      !digitsAt(text, 8, 2, &l->day)) {
    return false;
  }
  if (l->month < 1 || l->month > 12 || l->day < 1 || l->day > kMonthDays[l->month - 1]) {
    return false;
  }
  bool leap = (l->year % 4 == 0 && l->year % 100 != 0) || l->year % 400 == 0;
  return !(l->month == 2 && l->day == 29 && !leap);
}

// The size is tested first because the colons are looked up by position. A leap second, 23:59:60,
// is refused.
bool parseTime(std::string_view text, LocalDateTime* l) {
  return text.size() == 8 && text[2] == ':' && text[5] == ':' &&
         digitsAt(text, 0, 2, &l->hour) && digitsAt(text, 3, 2, &l->minute) &&
         digitsAt(text, 6, 2, &l->second) && l->hour <= 23 && l->minute <= 59 &&
         l->second <= 59;
}

// A sign and one digit are enough to claim the field as an offset, so that +2 gets the message
// about offsets and not one about an unknown event type.
bool looksLikeOffset(std::string_view text) {
  return text.size() >= 2 && (text[0] == '+' || text[0] == '-') && text[1] >= '0' &&
         text[1] <= '9';
}

// The caller has already seen a sign in the first place; another character there would count as
// plus. For example, -0330 gives -(3 * 3600 + 30 * 60) = -12600 seconds.
bool parseOffset(std::string_view text, int64_t* offset) {
  int hours = 0, minutes = 0, seconds = 0;
  if (text.size() != 5 && text.size() != 7) return false;
  if (!digitsAt(text, 1, 2, &hours) || !digitsAt(text, 3, 2, &minutes) || minutes > 59) {
    return false;
  }
  if (text.size() == 7 && (!digitsAt(text, 5, 2, &seconds) || seconds > 59)) return false;
  *offset = (text[0] == '-' ? -1 : 1) * (int64_t{hours} * 3600 + int64_t{minutes} * 60 + seconds);
  return true;
}

// The point may be left out and is then 0: 2:5020/100 gives 2, 5020, 100 and 0. Each part must fit
// 16 bits.
bool parseAddress(std::string_view text, uint16_t parts[4]) {
  size_t colon = text.find(':'), slash = text.find('/'), dot = text.find('.');
  // The separators must come in this order, or the lengths passed to substr would wrap below zero.
  // Only the first of each is looked for; a second one stays inside a field and parseNumber
  // refuses it, as with the 2.3 left over from 2:5/1.2.3.
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon ||
      (dot != std::string_view::npos && dot < slash)) {
    return false;
  }
  std::string_view fields[4] = {text.substr(0, colon), text.substr(colon + 1, slash - colon - 1),
                                dot == std::string_view::npos
                                    ? text.substr(slash + 1)
                                    : text.substr(slash + 1, dot - slash - 1),
                                dot == std::string_view::npos ? "0" : text.substr(dot + 1)};
  for (int i = 0; i < 4; ++i) {
    uint64_t value = 0;
    if (!parseNumber(fields[i], 0xFFFF, &value)) return false;
    parts[i] = static_cast<uint16_t>(value);
  }
  return true;
}

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reads the moment from the first fields; `next` is the first field after it.
bool parseWhen(const std::vector<std::string_view>& f, size_t* next, Moment* moment,
               std::string& error) {
  // The list must hold at least one field, which parseLine has made sure of. A lone @ leaves an
  // empty number and is refused as a bad epoch.
  if (f[0][0] == '@') {
    uint64_t value = 0;
    if (!parseNumber(f[0].substr(1), kMomentMax, &value)) {
      error = "bad epoch " + quoted(f[0]);
      return false;
    }
    *moment = static_cast<Moment>(value);
    *next = 1;
    return true;
  }
  LocalDateTime l;
  if (!parseDate(f[0], &l)) {
    error = "bad date " + quoted(f[0]) + " (YYYY-MM-DD or @epoch expected)";
    return false;
  }
  if (f.size() < 2 || !parseTime(f[1], &l)) {
    error = "bad time " + quoted(f.size() < 2 ? "" : f[1]) + " (hh:mm:ss expected)";
    return false;
  }
  if (f.size() > 2 && looksLikeOffset(f[2])) {
    int64_t offset = 0;
    if (!parseOffset(f[2], &offset)) {
      error = "bad offset " + quoted(f[2]) + " (+hhmm or +hhmmss expected)";
      return false;
    }
    // An offset east of UTC is subtracted: 1970-01-01 03:00:00 +0300 is moment 0, and an hour
    // earlier on the same clock gives -3600, which is out of range.
    int64_t t = wallSeconds(l) - offset;
    if (t < 0 || t > kMomentMax) {
      error = "time out of range";
      return false;
    }
    *moment = static_cast<Moment>(t);
    *next = 3;
    return true;
  }
  Moment m = fromLocalTimeExact(l);
  // A result at either end of the range is not taken at its word. It is converted back to local
  // time and accepted only when the wall clock agrees with what was written; otherwise the time
  // counts as out of range.
  if (m == 0 || m == kMomentMax) {
    LocalDateTime back = toLocalTimeExact(m);
    if (wallSeconds(back) != wallSeconds(l)) {
      error = "time out of range";
      return false;
    }
  }
  *moment = m;
  *next = 2;
  return true;
}

// The index may lie past the last field; that is reported as a missing duration, apart from one
// that is present but wrong.
bool parseDuration(const std::vector<std::string_view>& f, size_t i, uint32_t* duration,
                   std::string& error) {
  uint64_t value = 0;
  if (i >= f.size()) {
    error = "missing duration";
    return false;
  }
  if (!parseNumber(f[i], kMomentMax, &value)) {
    error = "bad duration " + quoted(f[i]);
    return false;
  }
  *duration = static_cast<uint32_t>(value);
  return true;
}

// The fields of a session's event after its type: the duration, the
// address, the counters and the reserved bytes (zero when not given).
bool parseSession(const std::vector<std::string_view>& f, size_t i, SessionInfo* session,
                  uint8_t reserved[kSessionReservedSize], std::string& error) {
  if (!parseDuration(f, i, &session->duration, error)) return false;
  uint16_t address[4];
  if (++i >= f.size() || !parseAddress(f[i], address)) {
    error = "bad address " + quoted(i < f.size() ? f[i] : "") + " (zone:net/node.point expected)";
    return false;
  }
  // The table pairs each part with its member by position, so its entries must keep the text's
  // order of zone, net, node and point and not exceed the four parts read.
  for (size_t part = 0; part < std::size(kSessionAddress); ++part) {
    session->*kSessionAddress[part].member = address[part];
  }
  size_t counter = 0;
  // Counters fill the table's members in order until the fields end or reserved= begins. Fewer
  // than the full number is accepted, and the members left over keep their starting values.
  for (++i; i < f.size() && f[i].rfind("reserved=", 0) != 0; ++i) {
    uint64_t value = 0;
    // Checked before the field is parsed, so one field too many gets this message even when it is
    // not a number, and the table is not indexed past its end.
    if (counter == std::size(kSessionCounters)) {
      error = "more than six counters";
      return false;
    }
    if (!parseNumber(f[i], kMomentMax, &value)) {
      error = "bad counter " + quoted(f[i]);
      return false;
    }
    session->*kSessionCounters[counter++].member = static_cast<uint32_t>(value);
  }
  if (i < f.size()) {
    // The 9 skips the text reserved=. Nothing may follow this field, so counters have to stand
    // before it.
    if (!parseHex(f[i].substr(9), reserved, kSessionReservedSize)) {
      error = "bad reserved bytes " + quoted(f[i]) + " (40 hex digits expected)";
      return false;
    }
    if (++i < f.size()) {
      error = "unexpected " + quoted(f[i]);
      return false;
    }
  }
  return true;
}

// Writes the record at `moment` of the event fields from f[i] on into
// `record`; returns the byte after it, or nullptr with the reason in
// `error`.
uint8_t* parseEvent(const std::vector<std::string_view>& f, size_t i, Moment moment,
                    uint8_t record[kLongestRecord], std::string& error) {
  if (i >= f.size()) {
    error = "missing event type";
    return nullptr;
  }
  int type = typeOfName(f[i]);
  if (type < 0 && f[i].rfind("code=", 0) == 0) {
    uint64_t code = 0;
    if (!parseNumber(f[i].substr(5), 255, &code)) {
      error = "bad code " + quoted(f[i]) + " (0 to 255 expected)";
      return nullptr;
    }
    // A known type must be written by its name; the message tells the user which one.
    if (typeName(static_cast<uint8_t>(code)) != nullptr) {
      error = "code " + std::to_string(code) + " has a name: write " +
              typeName(static_cast<uint8_t>(code));
      return nullptr;
    }
    type = static_cast<int>(code);
  } else if (type < 0) {
    error = "unknown event type " + quoted(f[i]);
    return nullptr;
  }
  const uint8_t code = static_cast<uint8_t>(type);
  if (isSession(code)) {
    SessionInfo session;
    uint8_t reserved[kSessionReservedSize] = {};
    if (!parseSession(f, i + 1, &session, reserved, error)) return nullptr;
    // SessionInfo does not carry the reserved bytes, so they need a second write, into the payload
    // that starts kHeaderSize bytes into the record.
    uint8_t* end = encodeSessionRecord(record, moment, code, session);
    writeSessionReserved(record + kHeaderSize, reserved);
    return end;
  }
  // Each branch below moves this to the last field it used, and the shared check after them
  // refuses whatever comes later.
  size_t last = i;  // index of the event's last field
  uint8_t* end = nullptr;
  if (code == event::ByteMark) {
    uint64_t value = 0;
    // The byte is optional and 0 when not given, which matches formatRecord leaving out a zero.
    // Another field in this place is not consumed, so the check below reports it as unexpected.
    if (i + 1 < f.size() && f[i + 1].rfind("byte=", 0) == 0) {
      if (!parseNumber(f[i + 1].substr(5), 255, &value)) {
        error = "bad byte " + quoted(f[i + 1]) + " (0 to 255 expected)";
        return nullptr;
      }
      last = i + 1;
    }
    end = encodeByteMark(record, moment, static_cast<uint8_t>(value));
  } else if (code == event::Mark) {
    end = encodeRecord(record, moment, code, 0);
  } else {
    // Unnamed codes come here as well as the named types that are neither sessions nor marks, and
    // for them the duration is required.
    uint32_t duration = 0;
    if (!parseDuration(f, i + 1, &duration, error)) return nullptr;
    end = encodeRecord(record, moment, code, duration);
    last = i + 1;
  }
  if (last + 1 < f.size()) {
    error = "unexpected " + quoted(f[last + 1]);
    return nullptr;
  }
  return end;
}

}  // namespace

// The line comes back without a line break. Its UTC offset lets parseWhen find the same moment
// without the local zone, even in an hour that a clock change repeats.
std::string formatRecord(LocalClock& clock, const LogRecord& record) {
  Moment time = record.start;
  uint8_t type = record.type;
  LocalDateTime l = toLocalTime(clock, time);
  char offset[kUtcOffsetTextSize + 1];
  // utcOffsetText returns the length it wrote, which is where the terminator goes; the array has
  // one byte more than the text for it.
  offset[utcOffsetText(utcOffset(l, time), OffsetForm::kBasic, offset)] = '\0';
  char buffer[256];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d %s", l.year,
                        l.month, l.day, l.hour, l.minute, l.second, offset);
  std::string line(buffer, static_cast<size_t>(n));
  const char* name = typeName(type);
  if (name == nullptr) {
    std::snprintf(buffer, sizeof buffer, " code=%u %u", static_cast<unsigned>(type),
                  static_cast<unsigned>(record.duration));
    return line + buffer;
  }
  line += ' ';
  line += name;
  if (type == event::Mark) return line;
  if (type == event::ByteMark) {
    const uint8_t value = byteMarkValue(record);
    if (value != 0) {
      std::snprintf(buffer, sizeof buffer, " byte=%u", static_cast<unsigned>(value));
      line += buffer;
    }
    return line;
  }
  if (!isSession(type)) {
    std::snprintf(buffer, sizeof buffer, " %u", static_cast<unsigned>(record.duration));
    return line + buffer;
  }
  const SessionInfo session = decodeSession(record.payload);
  std::snprintf(buffer, sizeof buffer, " %u %u:%u/%u.%u", static_cast<unsigned>(session.duration),
                static_cast<unsigned>(session.zone), static_cast<unsigned>(session.net),
                static_cast<unsigned>(session.node), static_cast<unsigned>(session.point));
  line += buffer;
  for (const SessionField<uint32_t>& counter : kSessionCounters) {
    std::snprintf(buffer, sizeof buffer, " %u", static_cast<unsigned>(session.*counter.member));
    line += buffer;
  }
  // Reserved bytes are written only when one of them is not zero. Reading fills in zeros when the
  // field is absent, so nothing is lost by leaving it out.
  uint8_t reserved[kSessionReservedSize];
  readSessionReserved(record.payload, reserved);
  bool any = false;
  for (uint8_t b : reserved) any = any || b != 0;
  if (any) {
    line += " reserved=";
    for (uint8_t b : reserved) {
      std::snprintf(buffer, sizeof buffer, "%02x", static_cast<unsigned>(b));
      line += buffer;
    }
  }
  return line;
}

// Four bytes hold a space, two digits and the terminator. With no bytes the line is just the word
// hex, which parseLine accepts as adding nothing.
std::string formatHex(const uint8_t* bytes, size_t size) {
  std::string line = "hex";
  char buffer[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(buffer, sizeof buffer, " %02x", static_cast<unsigned>(bytes[i]));
    line += buffer;
  }
  return line;
}

// True does not mean that bytes were added: blank lines and comments also succeed. One trailing
// line break, or several, with or without a carriage return, is dropped first.
bool parseLine(const std::string& text, std::vector<uint8_t>& out, std::string& error) {
  std::string_view line = text;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::vector<std::string_view> f = splitFields(line);
  if (f.empty() || f[0][0] == '#') return true;
  if (f[0] == "hex") {
    // The bytes are gathered here first, so a bad one late in the line does not leave the earlier
    // ones in `out`.
    std::vector<uint8_t> bytes(f.size() - 1);
    for (size_t i = 1; i < f.size(); ++i) {
      if (!parseHex(f[i], &bytes[i - 1], 1)) {
        error = "bad hex byte " + quoted(f[i]) + " (two hex digits expected)";
        return false;
      }
    }
    out.insert(out.end(), bytes.begin(), bytes.end());
    return true;
  }
  // The buffer has room for the longest record, and the end returned by parseEvent decides how
  // many of its bytes are appended.
  uint8_t record[kLongestRecord];
  size_t next = 0;
  Moment moment = 0;
  if (!parseWhen(f, &next, &moment, error)) return false;
  const uint8_t* end = parseEvent(f, next, moment, record, error);
  if (end == nullptr) return false;
  out.insert(out.end(), static_cast<const uint8_t*>(record), end);
  return true;
}
