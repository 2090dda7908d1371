// repair and dump tell a log from something else: logs of every size, with a
// cut at the end or a few unnamed codes, are repaired and dumped quietly;
// text, archives, documents, random bytes and programs are refused by
// repair, unchanged, and dumped with a warning.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "log/log_shape.h"
#include "support/test_support.h"

namespace {

// The first 7 bytes of an incoming session of 2026-12-21: the mailer died
// while writing it.
const char* const kCut = "hex c0 14 29 6b 05 02 00\n";

CommandResult krelLog(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {krelLogBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, {"TZ=UTC"});
}

std::string synthLog(const TempDir& dir, int records, int nodes) {
  const std::string path = dir.file("synth.log");
  CommandResult r = krelLog({"synth", "--force", "--records=" + std::to_string(records),
                             "--nodes=" + std::to_string(nodes), "--end=1797836430", path});
  EXPECT_EQ(r.status, 0) << r.err;
  return readFile(path);
}

std::string composed(const TempDir& dir, const std::string& text) {
  composeLog(text, dir.file("composed.log"), "Europe/Berlin");
  return readFile(dir.file("composed.log"));
}

// `named` Dial records and `unnamed` records of code 200, spread evenly,
// all on 2026-12-21.
std::string mixedText(int named, int unnamed) {
  const int total = named + unnamed;
  std::string text;
  for (int i = 0; i < total; ++i) {
    const bool isUnnamed = (i + 1) * unnamed / total > i * unnamed / total;
    text += "@" + std::to_string(1797836430 + 60 * i) + (isUnnamed ? " code=200 30\n" : " Dial 30\n");
  }
  return text;
}

// Bytes of no pattern, the same at every run.
std::string randomBytes(size_t size) {
  std::mt19937 random(20270104);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
  return bytes;
}

const char* const kPdf =
    "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n"
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
    "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>\nendobj\n"
    "4 0 obj\n<< /Length 44 >>\nstream\nBT /F1 24 Tf 72 700 Td (Station log) Tj ET\n"
    "endstream\nendobj\n"
    "xref\n0 5\n0000000000 65535 f \n0000000015 00000 n \n0000000064 00000 n \n"
    "0000000121 00000 n \n0000000218 00000 n \n"
    "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n312\n%%EOF\n";

}  // namespace

TEST(KrelLogShape, RepairAndDumpKnowALogFromSomethingElse) {
  TempDir dir;
  const std::string week = readFile(sourceDir() + "/tests/fixtures/week.log.txt");
  struct Case {
    std::string name;
    std::string bytes;
    bool isLog;
    std::string reason;  // for a refusal, when the test names it exactly
  };
  const std::vector<Case> cases = {
      {"the week fixture, cut", composed(dir, week + kCut), true, ""},
      {"a synthetic log of 1 record, cut", synthLog(dir, 1, 1) + composed(dir, kCut), true, ""},
      {"a synthetic log of 2 records, cut", synthLog(dir, 2, 1) + composed(dir, kCut), true, ""},
      {"a synthetic log of 10 records, cut", synthLog(dir, 10, 3) + composed(dir, kCut), true,
       ""},
      {"a synthetic log of 2500 records, cut", synthLog(dir, 2500, 30) + composed(dir, kCut),
       true, ""},
      {"a synthetic log of 40000 records, cut",
       synthLog(dir, 40000, 16000) + composed(dir, kCut), true, ""},
      {"a log with a few unnamed codes, cut",
       composed(dir, week + "@1797836430 code=8 30\n@1797836431 code=200 30\n" + kCut), true,
       ""},
      {"a quarter of unnamed codes, cut", composed(dir, mixedText(12, 4) + kCut), true, ""},
      {"more than a quarter of unnamed codes", composed(dir, mixedText(11, 5)), false,
       "record at byte 27 has type code 200; records of unnamed types: 5 of 16"},
      {"times jumping by decades",
       composed(dir, "@1797836430 Dial 30\n@631152000 Dial 30\n@1797836490 Dial 30\n"
                     "@631152060 Dial 30\n" + std::string(kCut)),
       false,
       "record at byte 9, of 1990-01-01 00:00:00 UTC, lies more than a year from the one "
       "before; such jumps: 4 of 4"},
      {"two lines of text", "hello\nworld\n", false,
       "record at byte 0 has type code 111; records of unnamed types: 1 of 1"},
      {"a word", "hello", false,
       "record at byte 0 has type code 111; records of unnamed types: 1 of 1"},
      {"the README", readFile(sourceDir() + "/README.md"), false, ""},
      {"the README, gzipped",
       runCommand({"/bin/gzip", "-9", "-c", sourceDir() + "/README.md"}).out, false, ""},
      {"a PDF", kPdf, false, ""},
      {"64 KiB of random bytes", randomBytes(65536), false, ""},
      {"a program (krel)", readFile(krelBinary()), false, ""},
  };
  const std::string path = dir.file("station.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.empty());
    writeFile(path, c.bytes);
    std::remove((path + ".cut").c_str());
    const std::string notALog = path + " does not look like an event log (";

    CommandResult dump = krelLog({"dump", path});
    EXPECT_FALSE(dump.out.empty());
    if (c.isLog) {
      EXPECT_EQ(dump.err, "");
    } else if (!c.reason.empty()) {
      EXPECT_EQ(dump.err, "krel-log dump: warning: " + notALog + c.reason + ")\n");
    } else {
      EXPECT_EQ(dump.err.rfind("krel-log dump: warning: " + notALog, 0), 0u) << dump.err;
    }

    CommandResult repair = krelLog({"repair", path});
    if (c.isLog) {
      EXPECT_EQ(repair.status, 0) << repair.err;
      EXPECT_EQ(repair.err, "");
      EXPECT_EQ(readFile(path).size() + 7, c.bytes.size());
      EXPECT_EQ(readFile(path + ".cut").size(), 7u);
    } else {
      EXPECT_EQ(repair.status, 1);
      EXPECT_EQ(repair.out, "");
      if (!c.reason.empty()) {
        EXPECT_EQ(repair.err, "krel-log repair: " + notALog + c.reason + ")\n");
      } else {
        EXPECT_EQ(repair.err.rfind("krel-log repair: " + notALog, 0), 0u) << repair.err;
      }
      EXPECT_TRUE(readFile(path) == c.bytes);
      EXPECT_FALSE(fileExists(path + ".cut"));
    }
  }
}

TEST(KrelLogShape, AnEmptyFileIsAnEmptyLog) {
  TempDir dir;
  const std::string path = dir.file("station.log");
  writeFile(path, "");
  CommandResult dump = krelLog({"dump", path});
  EXPECT_EQ(dump.status, 0);
  EXPECT_EQ(dump.out, "");
  EXPECT_EQ(dump.err, "");
  CommandResult repair = krelLog({"repair", path});
  EXPECT_EQ(repair.status, 1);
  EXPECT_EQ(repair.err, "krel-log repair: " + path + " is whole, nothing to do\n");
  // Part of one header is too little to tell: dump shows it quietly,
  // repair leaves it alone.
  writeFile(path, "hi\n");
  dump = krelLog({"dump", path});
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.err, "");
  repair = krelLog({"repair", path});
  EXPECT_EQ(repair.status, 1);
  EXPECT_EQ(repair.err,
            "krel-log repair: " + path + " does not look like an event log (not one whole record)\n");
  EXPECT_EQ(readFile(path), "hi\n");
  EXPECT_FALSE(fileExists(path + ".cut"));
}

namespace {

// 2026-12-21 07:00:30 UTC, and a year of 366 days after and before it.
constexpr unsigned kT = 1797836430;
constexpr unsigned kYear = 366 * 86400;

std::string dial(unsigned at) { return "@" + std::to_string(at) + " Dial 30\n"; }

// The header alone of a record of `type` at `at`: the mailer died after
// its first five bytes.
std::string cutHeader(unsigned at, unsigned type) {
  char line[40];
  std::snprintf(line, sizeof line, "hex %02x %02x %02x %02x %02x\n", at & 0xFF, at >> 8 & 0xFF,
                at >> 16 & 0xFF, at >> 24, type);
  return line;
}

}  // namespace

// Each rule on both sides of its boundary: a quarter of unnamed codes or of
// jumps is still a log and one more is not, the cut record's header counts
// and fewer bytes than a header do not, a step of exactly a year is no
// jump and one of a year and a second is, either way in time.
TEST(KrelLogShape, EachRuleOnBothSidesOfItsBoundary) {
  TempDir dir;
  const std::string unnamedReason = "has type code 200; records of unnamed types: ";
  const std::string jumpReason = "lies more than a year from the one before; such jumps: ";
  struct Case {
    std::string name;
    std::string text;
    std::string reason;  // empty for a log
  };
  const std::vector<Case> cases = {
      {"4 unnamed of 16", mixedText(12, 4), ""},
      {"4 unnamed of 15", mixedText(11, 4), "record at byte 27 " + unnamedReason + "4 of 15"},
      {"4 unnamed of 16, the cut header one of them", mixedText(12, 3) + cutHeader(kT, 200), ""},
      {"4 unnamed of 15, the cut header one of them", mixedText(11, 3) + cutHeader(kT, 200),
       "record at byte 36 " + unnamedReason + "4 of 15"},
      {"4 unnamed of 15 and 4 bytes that are no header", mixedText(11, 4) + "hex c8 c8 c8 c8\n",
       "record at byte 27 " + unnamedReason + "4 of 15"},
      {"1 jump of 4 steps", dial(kT) + dial(kT) + dial(kT) + dial(kT) + dial(kT + kYear + 1), ""},
      {"1 jump of 3 steps", dial(kT) + dial(kT) + dial(kT) + dial(kT + kYear + 1),
       "record at byte 27, of 2027-12-22 07:00:31 UTC, " + jumpReason + "1 of 3"},
      {"1 jump of 4 steps, to the cut header",
       dial(kT) + dial(kT) + dial(kT) + dial(kT) + cutHeader(kT + kYear + 1, 1), ""},
      {"1 jump of 3 steps, to the cut header",
       dial(kT) + dial(kT) + dial(kT) + cutHeader(kT + kYear + 1, 1),
       "record at byte 27, of 2027-12-22 07:00:31 UTC, " + jumpReason + "1 of 3"},
      {"a year forward", dial(kT) + dial(kT + kYear), ""},
      {"a year and a second forward", dial(kT) + dial(kT + kYear + 1),
       "record at byte 9, of 2027-12-22 07:00:31 UTC, " + jumpReason + "1 of 1"},
      {"a year back", dial(kT) + dial(kT - kYear), ""},
      {"a year and a second back", dial(kT) + dial(kT - kYear - 1),
       "record at byte 9, of 2025-12-20 07:00:29 UTC, " + jumpReason + "1 of 1"},
      {"one whole record", dial(kT), ""},
  };
  const std::string path = dir.file("station.log");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    composeLog(c.text, path);
    CommandResult dump = krelLog({"dump", path});
    EXPECT_FALSE(dump.out.empty());
    if (c.reason.empty()) {
      EXPECT_EQ(dump.err, "");
    } else {
      EXPECT_EQ(dump.err, "krel-log dump: warning: " + path + " does not look like an event log (" +
                              c.reason + ")\n");
    }
  }
}

// What follows the last whole record is less than a record: the walk
// cannot find more, and the judgement refuses a tail of one whole record.
TEST(KrelLogShape, ATailOfOneWholeRecordIsNoLog) {
  uint8_t bytes[61] = {0x8e, 0xce, 0x28, 0x6b, 5};  // an Incoming session at kT
  LogRecord record;
  ASSERT_EQ(decodeRecord(bytes, bytes + sizeof bytes, &record), bytes + sizeof bytes);
  for (size_t tail : {size_t{0}, size_t{4}, size_t{5}, size_t{60}, size_t{61}}) {
    SCOPED_TRACE(tail);
    LogShape shape;
    noteRecord(shape, 0, record);
    noteTail(shape, 61, bytes, tail);
    std::string reason;
    const LogVerdict verdict = judgeLog(shape, &reason);
    if (tail < 61) {
      EXPECT_EQ(verdict, LogVerdict::Log);
      EXPECT_EQ(reason, "");
    } else {
      EXPECT_EQ(verdict, LogVerdict::NotLog);
      EXPECT_EQ(reason, "61 bytes after the last whole record");
    }
    EXPECT_EQ(shape.considered, tail >= 5 ? 2u : 1u);
  }
  // The header of a record alone, or less, is not one whole record.
  for (size_t tail : {size_t{3}, size_t{5}, size_t{60}}) {
    SCOPED_TRACE(tail);
    LogShape shape;
    noteTail(shape, 0, bytes, tail);
    std::string reason;
    EXPECT_EQ(judgeLog(shape, &reason), LogVerdict::NoWholeRecord);
    EXPECT_EQ(reason, "not one whole record");
  }
}
