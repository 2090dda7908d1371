/*
 * Runs krel-log as a child process and checks exit status, output and file bytes for its two
 * directions: compose turns text lines into binary records, and dump turns records back into text.
 * The compose tests pin the bytes of single lines and the message for each bad one; the dump tests
 * pin the text and then feed it to compose, which must return the same bytes. Logs for those round
 * trips are built here byte by byte, so an error shared by compose and dump cannot hide in the
 * input. Each test works in its own temporary directory, and the zone reaches the child through
 * TZ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "log/log_format.h"
#include "support/test_support.h"
#include "time/local_time.h"

namespace {

using namespace event;  // the record types, unqualified in the cases below

// An empty tz passes the bare entry "TZ", not "TZ=", so the zone "" in the round trip test is a
// case of its own beside the named zones.
CommandResult krelLog(const std::vector<std::string>& args, const std::string& tz = "UTC") {
  std::vector<std::string> argv = {krelLogBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, {tz.empty() ? "TZ" : "TZ=" + tz});
}

// The loop variable is unsigned because a signed char of 0x8e would widen to ffffff8e, and the
// three-byte buffer, two digits and a terminator, would keep only "ff".
std::string hexOf(const std::string& bytes) {
  std::string out;
  char buffer[3];
  for (unsigned char c : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02x", c);
    out += buffer;
  }
  return out;
}

std::string le32(uint32_t v) {
  uint8_t b[4];
  writeU32(b, v);
  return hexOf(std::string(reinterpret_cast<const char*>(b), 4));
}

// Counts bytes, not digits: zeros(3) is "000000".
std::string zeros(int count) { return std::string(2 * static_cast<size_t>(count), '0'); }

// The bytes that compose makes of `text`, as hex; fails on a compose error.
std::string composed(const TempDir& dir, const std::string& text, const std::string& tz) {
  // Both file names are used again by each call, so from the second call on compose finds an
  // out.log already there and runs with --force.
  writeFile(dir.file("in.txt"), text);
  CommandResult r = krelLog({"compose", "--force", dir.file("in.txt"), dir.file("out.log")}, tz);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  return hexOf(readFile(dir.file("out.log")));
}

// Names of the files in a folder.
std::vector<std::string> filesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no particular order, so the names are sorted to make the result
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// A small deterministic source of bytes.
struct Bytes {
  // The seed is fixed, so each run of a test sees the same bytes and a failure can be repeated.
  // The arithmetic wraps at 32 bits. The byte is taken from bits 16 to 23, because the lowest bits
  // of such a generator repeat after very few steps.
  uint32_t state = 12345;
  uint8_t next() {
    state = state * 1103515245u + 12345u;
    return static_cast<uint8_t>(state >> 16);
  }
};

// Appends one record without going through compose: the time in bytes 0 to 3, the type in byte 4,
// then as many payload bytes as payloadSize gives for the type. The buffer has room for a session,
// the largest record at 61 bytes. `bytes` is taken by reference so that its state moves on and the
// next record gets a different payload.
void addRecord(std::string& log, Moment time, uint8_t type, Bytes& bytes) {
  uint8_t record[kHeaderSize + kSessionSize];
  writeU32(record, time);
  record[4] = type;
  size_t size = kHeaderSize + payloadSize(type);
  for (size_t i = kHeaderSize; i < size; ++i) record[i] = bytes.next();
  log.append(reinterpret_cast<const char*>(record), size);
}

// Every type code, times near both ends of the range and in between, and
// payloads of arbitrary bytes (reserved session bytes and ByteMark bytes
// included).
std::string everyKindOfRecord() {
  std::string log;
  Bytes bytes;
  // Besides the two ends of the unsigned 32-bit range, the list has the last second of the first
  // day and both sides of 2^31, where a signed time would turn negative.
  const Moment times[] = {0, 1, 86399, 1797836430, 2147483647u, 2147483648u, 4294967294u,
                          4294967295u};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int code = 0; code < 256; ++code) {
    addRecord(log, times[code % 8], static_cast<uint8_t>(code), bytes);
  }
  for (Moment t : times) {
    for (uint8_t type : {Incoming, Outgoing, ByteMark, Mark}) addRecord(log, t, type, bytes);
  }
  // Sessions and byte marks with nothing reserved: dump leaves out the field.
  uint8_t session[kHeaderSize + kSessionSize] = {};
  writeU32(session, 1797836430);
  session[4] = Incoming;
  log.append(reinterpret_cast<const char*>(session), sizeof session);
  // The same buffer serves for the ByteMark: only the type byte changes, and the append stops
  // after 6 bytes, so the rest of the session is left out.
  session[4] = ByteMark;
  log.append(reinterpret_cast<const char*>(session), kHeaderSize + kByteMarkSize);
  return log;
}

}  // namespace

// Numbers are stored low byte first, so net 5020, which is 0x139c, appears as 9c13. A session
// payload is four 16-bit address parts, 3 reserved bytes, the duration, six counters and 17
// reserved bytes: 8 + 3 + 4 + 24 + 17 = 56. The 20 bytes of reserved= are split over the two gaps,
// the first 3 after the address and the other 17 at the end. Counters that a line leaves out
// become zero.
TEST(KrelLogCompose, LinesGiveTheirBytes) {
  TempDir dir;
  const std::string when = "8ece286b";  // 2026-12-21 07:00:30 UTC
  struct Case {
    const char* line;
    std::string bytes;
  } cases[] = {
      {"2026-12-21 08:00:30 +0100 Incoming 600 2:5020/10.0 1 2 3 4 5 6",
       when + "05" + "02009c130a000000" + zeros(3) + "58020000" + "01000000" + "02000000" +
           "03000000" + "04000000" + "05000000" + "06000000" + zeros(17)},
      {"2026-12-21 08:00:30 Answer 30", when + "00" + "1e000000"},
      {"2026-12-21 07:00:30 +0000 Dial 1", when + "01" + "01000000"},
      {"2026-12-21 02:00:30 -0500 Terminal 4294967295", when + "02" + "ffffffff"},
      {"2026-12-21 12:30:30 +0530 BBS 0", when + "03" + "00000000"},
      {"2026-12-21 06:16:00 -004430 External 7", when + "04" + "07000000"},
      {"@1797836430 Mark", when + "07"},
      {"@0 Mark", "00000000" "07"},
      {"@4294967295 ByteMark", "ffffffff" "fe" "00"},
      {"@4294967295 ByteMark byte=127", "ffffffff" "fe" "7f"},
      {"@1 code=200 30", "01000000" "c8" "1e000000"},
      {"@1 code=8 5", "01000000" "08" "05000000"},
      {"@2 Outgoing 5 1:2/3", "02000000" "06" "0100020003000000" + zeros(3) + "05000000" +
                                  zeros(24) + zeros(17)},
      {"@2 Outgoing 5 1:2/3.4 9 reserved=0102030405060708090a0b0c0d0e0f1011121314",
       "02000000" "06" "0100020003000400" "010203" "05000000" "09000000" + zeros(20) +
           "0405060708090a0b0c0d0e0f1011121314"},
      {"@3 Incoming 0 65535:65535/65535.65535 4294967295",
       "03000000" "05" "ffffffffffffffff" + zeros(3) + zeros(4) + "ffffffff" + zeros(20) +
           zeros(17)},
      {"hex 01 02 ff", "0102ff"},
      {"hex", ""},
      {"# 2026-12-21 08:00:30 Answer 30", ""},
      {"", ""},
      {" \t ", ""},
      {"  2026-12-21\t08:00:30   Answer\t30  \r", when + "00" + "1e000000"},
      // Without an offset the zone decides: the skipped hour gives the
      // moment of the change, the repeated hour its later occurrence.
      {"2026-03-29 02:30:00 Mark", le32(1774746000) + "07"},
      {"2026-10-25 02:30:00 Mark", le32(1792891800) + "07"},
  };
  for (const Case& c : cases) {
    // Berlin matters only for lines without an offset. There 08:00:30 in December is 07:00:30 UTC,
    // the same moment as `when`. The skipped 02:30 in March becomes 01:00 UTC, and the repeated
    // 02:30 in October becomes 01:30 UTC, that is 02:30 at +0100.
    EXPECT_EQ(composed(dir, std::string(c.line) + "\n", "Europe/Berlin"), c.bytes) << c.line;
  }
  // Lines are concatenated in order; the last line needs no line end.
  EXPECT_EQ(composed(dir, "@0 Mark\n# note\nhex aa\n@1 code=9 2", "UTC"),
            "0000000007" "aa" "0100000009" "02000000");
}

// Several cases sit just past a limit: 2106-02-07 06:28:16 UTC is 2^32 seconds, one more than a
// record can hold, and 1969-12-31 23:59:59 is one second before zero. Others check the end of a
// line, where nothing may follow the last field.
TEST(KrelLogCompose, BadLinesAreNamedAndNothingIsWritten) {
  TempDir dir;
  const std::string reserved40 = "reserved=0102030405060708090a0b0c0d0e0f1011121314";
  struct Case {
    std::string line;
    std::string reason;
  } cases[] = {
      {"Mark", "bad date 'Mark' (YYYY-MM-DD or @epoch expected)"},
      {"2026-13-01 00:00:00 Mark", "bad date '2026-13-01' (YYYY-MM-DD or @epoch expected)"},
      {"2026-02-29 00:00:00 Mark", "bad date '2026-02-29' (YYYY-MM-DD or @epoch expected)"},
      {"2026-12-21 24:00:00 Mark", "bad time '24:00:00' (hh:mm:ss expected)"},
      {"2026-12-21 08:00 Mark", "bad time '08:00' (hh:mm:ss expected)"},
      {"2026-12-21", "bad time '' (hh:mm:ss expected)"},
      {"2026-12-21 08:00:00 +01 Mark", "bad offset '+01' (+hhmm or +hhmmss expected)"},
      {"2026-12-21 08:00:00 +0160 Mark", "bad offset '+0160' (+hhmm or +hhmmss expected)"},
      {"1969-12-31 23:59:59 +0000 Mark", "time out of range"},
      {"2106-02-07 06:28:16 +0000 Mark", "time out of range"},
      {"1969-12-31 23:59:59 Mark", "time out of range"},
      {"@4294967296 Mark", "bad epoch '@4294967296'"},
      {"@-1 Mark", "bad epoch '@-1'"},
      {"@1", "missing event type"},
      {"@1 Fax 30", "unknown event type 'Fax'"},
      {"@1 answer 30", "unknown event type 'answer'"},
      {"@1 Answer", "missing duration"},
      {"@1 Answer -1", "bad duration '-1'"},
      {"@1 Answer 4294967296", "bad duration '4294967296'"},
      {"@1 Answer 30 40", "unexpected '40'"},
      {"@1 Mark 0", "unexpected '0'"},
      {"@1 ByteMark byte=256", "bad byte 'byte=256' (0 to 255 expected)"},
      {"@1 ByteMark byte=1 2", "unexpected '2'"},
      {"@1 code=5 30", "code 5 has a name: write Incoming"},
      {"@1 code=254 30", "code 254 has a name: write ByteMark"},
      {"@1 code=256 30", "bad code 'code=256' (0 to 255 expected)"},
      {"@1 Incoming 5", "bad address '' (zone:net/node.point expected)"},
      {"@1 Incoming 5 2:5020", "bad address '2:5020' (zone:net/node.point expected)"},
      {"@1 Incoming 5 2:5020/65536", "bad address '2:5020/65536' (zone:net/node.point expected)"},
      {"@1 Incoming 5 2.1:5020/1", "bad address '2.1:5020/1' (zone:net/node.point expected)"},
      {"@1 Incoming 5 1:2/3 1 2 3 4 5 6 7", "more than six counters"},
      {"@1 Incoming 5 1:2/3 x", "bad counter 'x'"},
      {"@1 Incoming 5 1:2/3 reserved=00",
       "bad reserved bytes 'reserved=00' (40 hex digits expected)"},
      {"@1 Incoming 5 1:2/3 " + reserved40 + " 1", "unexpected '1'"},
      {"hex 1 02", "bad hex byte '1' (two hex digits expected)"},
      {"hex 0g", "bad hex byte '0g' (two hex digits expected)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    writeFile(dir.file("out.log"), "old log");
    // The bad line comes third, after a good record and a comment, so the 3 in the message shows
    // that comments count as lines. The good lines around it must not reach out.log, which keeps
    // its old content.
    writeFile(dir.file("in.txt"), "@0 Mark\n# a comment\n" + c.line + "\n@1 Mark\n");
    CommandResult r = krelLog({"compose", dir.file("in.txt"), dir.file("out.log")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "krel-log: " + dir.file("in.txt") + ":3: " + c.reason + "\n");
    EXPECT_EQ(readFile(dir.file("out.log")), "old log");
  }
  // Every bad line is named; no temporary file stays behind.
  writeFile(dir.file("in.txt"), "@1 Fax\n@0 Mark\nhex zz\n");
  // With the old output gone, the listing below can hold in.txt alone only if compose left neither
  // a log nor a temporary file.
  std::remove(dir.file("out.log").c_str());
  CommandResult r = krelLog({"compose", dir.file("in.txt"), dir.file("out.log")});
  EXPECT_EQ(r.status, 1);
  const std::string in = "krel-log: " + dir.file("in.txt");
  EXPECT_EQ(r.err, in + ":1: unknown event type 'Fax'\n" + in +
                       ":3: bad hex byte 'zz' (two hex digits expected)\n");
  EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"in.txt"});
}

TEST(KrelLogCompose, CannotReadOrWrite) {
  TempDir dir;
  CommandResult r = krelLog({"compose", dir.file("absent.txt"), dir.file("out.log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "krel-log compose: cannot open " + dir.file("absent.txt") +
                       ": No such file or directory\n");
  // This input is valid, so the missing output directory is the only thing that can fail.
  writeFile(dir.file("in.txt"), "@0 Mark\n");
  r = krelLog({"compose", dir.file("in.txt"), dir.file("no/such/dir/out.log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "krel-log compose: cannot create " + dir.file("no/such/dir/out.log") +
                       ": No such file or directory\n");
}

// The text printed is fuller than the text composed: 2:5020/10 comes back with point .0 and six
// zero counters. A ByteMark of zero and all-zero reserved bytes are left out instead.
TEST(KrelLogDump, PrintsTheTextForm) {
  TempDir dir;
  composeLog(
      "2026-12-21 08:00:30 +0100 Incoming 600 2:5020/10.0 1 2 3 4 5 6\n"
      "2026-12-21 08:00:30 +0100 Outgoing 60 2:5020/10 reserved=0102030405060708090a0b0c0d0e0f1011121314\n"
      "2026-12-21 08:00:30 +0100 Answer 30\n"
      "@0 Mark\n"
      "@4294967295 ByteMark\n"
      "@4294967295 ByteMark byte=127\n"
      "@1797836430 code=200 30\n",
      dir.file("a.log"));
  CommandResult r = krelLog({"dump", dir.file("a.log")}, "Europe/Berlin");
  EXPECT_EQ(r.status, 0);
  // Times of 1970 and 2106 between those of 2026: every record is printed,
  // with a warning.
  EXPECT_EQ(r.err, "krel-log dump: warning: " + dir.file("a.log") +
                       " does not look like an event log (record at byte 131, of 1970-01-01 "
                       "00:00:00 UTC, lies more than a year from the one before; such jumps: 3 "
                       "of 6)\n");
  EXPECT_EQ(r.out,
            "2026-12-21 08:00:30 +0100 Incoming 600 2:5020/10.0 1 2 3 4 5 6\n"
            "2026-12-21 08:00:30 +0100 Outgoing 60 2:5020/10.0 0 0 0 0 0 0 "
            "reserved=0102030405060708090a0b0c0d0e0f1011121314\n"
            "2026-12-21 08:00:30 +0100 Answer 30\n"
            "1970-01-01 01:00:00 +0100 Mark\n"
            "2106-02-07 07:28:15 +0100 ByteMark\n"
            "2106-02-07 07:28:15 +0100 ByteMark byte=127\n"
            "2026-12-21 08:00:30 +0100 code=200 30\n");
  r = krelLog({"dump", dir.file("a.log")}, "America/New_York");
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "2026-12-21 02:00:30 -0500 Incoming 600 2:5020/10.0 1 2 3 4 5 6");
  r = krelLog({"dump", dir.file("absent.log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "krel-log dump: cannot open " + dir.file("absent.log") +
                       ": No such file or directory\n");
}

// Dump must lose nothing, whatever the bytes. The log has 256 + 8 * 4 + 2 = 290 records, one line
// each. Nine codes have names, 0 to 7 and 254, which leaves the 247 unnamed ones of the warning.
// The first of them, code 8, follows five 9-byte records, two sessions and a Mark: 45 + 122 + 5 =
// 172.
TEST(KrelLogDump, ComposeOfDumpIsTheIdentity) {
  TempDir dir;
  std::string log = everyKindOfRecord();
  writeFile(dir.file("all.log"), log);
  // Africa/Monrovia kept an offset of -00:44:30 until 1972.
  for (const char* zone : {"UTC", "", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe",
                           "Asia/Kolkata", "Africa/Monrovia", "EST5EDT,M3.2.0,M11.1.0"}) {
    SCOPED_TRACE(zone);
    CommandResult dump = krelLog({"dump", dir.file("all.log")}, zone);
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Every code once is no mailer's log, but every record is printed.
    EXPECT_EQ(dump.err, "krel-log dump: warning: " + dir.file("all.log") +
                            " does not look like an event log (record at byte 172 has type code "
                            "8; records of unnamed types: 247 of 290)\n");
    EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), 256 + 8 * 4 + 2);
    writeFile(dir.file("all.txt"), dump.out);
    // The offsets decide the moments, whatever the zone of compose.
    CommandResult compose =
        krelLog({"compose", "--force", dir.file("all.txt"), dir.file("again.log")}, "Asia/Tokyo");
    ASSERT_EQ(compose.status, 0) << compose.err;
    EXPECT_TRUE(readFile(dir.file("again.log")) == log);
  }
  // The first record is an Answer at moment 0, and 44 minutes 30 seconds before midnight is
  // 23:15:30 of the day before. The offset needs its seconds here, or compose could not get back
  // to 0.
  CommandResult monrovia = krelLog({"dump", dir.file("all.log")}, "Africa/Monrovia");
  EXPECT_EQ(monrovia.out.substr(0, 33), "1969-12-31 23:15:30 -004430 Answe");
}

// Each prefix of a six-record log, from no bytes to all 95, is dumped and compared with text built
// here. The expected text is the lines of the whole records, then a comment and a hex line for
// what is left.
TEST(KrelLogDump, CutLogAtEveryLength) {
  TempDir dir;
  std::string log;
  Bytes bytes;
  const uint8_t types[] = {Mark, ByteMark, Answer, Incoming, 200, Mark};
  std::vector<size_t> starts;
  for (uint8_t type : types) {
    starts.push_back(log.size());
    addRecord(log, 1797836430, type, bytes);
  }
  // The end of the log is added as a seventh start, so that starts[i + 1] is the end of record i
  // for the last record too. The values are 0, 5, 11, 20, 81, 90 and 95.
  starts.push_back(log.size());
  writeFile(dir.file("whole.log"), log);
  CommandResult whole = krelLog({"dump", dir.file("whole.log")});
  ASSERT_EQ(whole.status, 0);
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < whole.out.size();) {
    size_t end = whole.out.find('\n', pos);
    lines.push_back(whole.out.substr(pos, end + 1 - pos));
    pos = end + 1;
  }
  // sizeof gives the number of types because each takes one byte.
  ASSERT_EQ(lines.size(), sizeof types);
  for (size_t length = 0; length <= log.size(); ++length) {
    SCOPED_TRACE("length " + std::to_string(length));
    std::string cut = log.substr(0, length);
    writeFile(dir.file("cut.log"), cut);
    CommandResult r = krelLog({"dump", dir.file("cut.log")});
    // At length 17 the records ending at 5 and 11 are whole, so kept is 2 and the rest is 6 bytes
    // of the Answer that starts at 11.
    size_t kept = 0;  // whole records in the cut log
    while (kept < lines.size() && starts[kept + 1] <= length) ++kept;
    std::string expected;
    for (size_t i = 0; i < kept; ++i) expected += lines[i];
    size_t rest = length - starts[kept];
    if (rest != 0) {
      // The type is read from the full log, not from the cut one, which may end before byte 4 of
      // this record.
      size_t recordSize = kHeaderSize + payloadSize(static_cast<uint8_t>(log[starts[kept] + 4]));
      // Below five bytes the type is not known, so the size named is that of the header: length 14
      // gives "3 of 5 header bytes", while length 17 gives "6 of 9 bytes (code 0)".
      expected += "# cut record at byte " + std::to_string(starts[kept]) + ": " +
                  std::to_string(rest) + " of " +
                  (rest < kHeaderSize ? "5 header bytes"
                                      : std::to_string(recordSize) + " bytes (code " +
                                            std::to_string(types[kept]) + ")") +
                  "\nhex";
      for (size_t i = starts[kept]; i < length; ++i) {
        expected += " " + hexOf(log.substr(i, 1));
      }
      expected += "\n";
    }
    // A cut end makes dump exit with 1 although it prints everything it found.
    EXPECT_EQ(r.status, rest == 0 ? 0 : 1);
    EXPECT_EQ(r.out, expected);
    // The dump of a cut log composes back into the same bytes.
    writeFile(dir.file("cut.txt"), r.out);
    // The comment line adds no bytes and the hex line gives back the partial record, so compose
    // rebuilds the cut log exactly, down to the empty one.
    CommandResult again = krelLog({"compose", "--force", dir.file("cut.txt"), dir.file("again.log")});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(readFile(dir.file("again.log")) == cut);
  }
}
