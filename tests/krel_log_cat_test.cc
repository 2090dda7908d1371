// krel-log cat on a station's rotated logs: the week fixture cut into
// three files, plain and packed (gzip, xz, zstd) as logrotate leaves them,
// gives krel, through a pipe and LOGFILE /dev/stdin, the report of the
// whole log, and export its JSON; the sets it refuses write nothing; files
// out of order are warned about; a cut at the very end is passed on.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/pack.h"
#include "support/test_support.h"

namespace {

// Runs the krel-log program on files in temporary folders and compares its exit status, its two
// output streams and the files it leaves. composeWeek() turns a text fixture into three binary
// logs, and their bytes joined in order are the yardstick for what cat must produce. The tests
// pack and name those parts in various ways; cat() then runs the command directly, while catInto()
// pipes it into a second program under a fixed clock. Status 0 stands for success, with or without
// a warning, 1 for a refused set and 2 for wrong usage.
const char* const kNow = "2026-12-22 12:00:00";
// The fixture is composed in this zone and the reports are made in it, so both sides read the same
// local times. Plain runs of cat() use UTC instead, which the times in the order warning rely on.
const char* const kZone = "Europe/Berlin";
// Seven bytes of a record: a header and two of its payload's bytes.
const char* const kCutRecord = "\x10\x20\x30\x40\x05\x01\x02";
// bzip2's packing of nothing: the stream header and its end.
const std::string kEmptyBzip2("BZh9\x17\x72\x45\x38\x50\x90\0\0\0\0", 14);

// The week fixture's records composed in three parts, whose bytes follow
// one another in the whole log.
struct Week {
  // Oldest first: part[0] belongs in the file with the highest rotation number and part[2] in the
  // live log.
  std::string part[3];
  std::string whole;
};

// The parts are composed one at a time through the same file name, so each has to be read back
// before the next one overwrites it.
Week composeWeek(const TempDir& dir) {
  std::istringstream lines(readFile(sourceDir() + "/tests/fixtures/week.log.txt"));
  std::string text[3], line;
  for (int index = 0; std::getline(lines, line); ++index) {
    // Lines count from 0: 0 to 57 go to the first part, 58 to 114 to the second and the rest to
    // the third. getline drops the line end, so it is put back.
    text[index < 58 ? 0 : index < 115 ? 1 : 2] += line + "\n";
  }
  Week week;
  for (int i = 0; i < 3; ++i) {
    composeLog(text[i], dir.file("part.log"), kZone);
    week.part[i] = readFile(dir.file("part.log"));
    week.whole += week.part[i];
  }
  // Some callers go on to use this folder for their own set, so the working files are cleared
  // away. The result is ignored, and a file that is not there does no harm.
  std::remove(dir.file("part.log").c_str());
  std::remove(dir.file("part.log.txt").c_str());
  return week;
}

CommandResult cat(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {krelLogBinary(), "cat"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, {"TZ=UTC"});
}

// `krel-log cat CAT... | PROGRAM...` in bash with pipefail, under the
// frozen clock and the week's zone.
CommandResult catInto(const std::vector<std::string>& catArgs,
                      const std::vector<std::string>& program) {
  // The script gets one flat list of words and splits it by count. With --rotated and BASE, n is
  // 4: the program, "cat" and the two arguments form the left command and all later words the
  // right one. The word "bash" fills $0, and the quoted expansions keep paths with spaces whole.
  // Without pipefail a failing cat would be hidden by the success of the program after it.
  std::vector<std::string> argv = {"/bin/bash", "-c",
                                   "set -o pipefail; n=$1; shift; \"${@:1:n}\" | \"${@:n+1}\"",
                                   "bash", std::to_string(catArgs.size() + 2), krelLogBinary(),
                                   "cat"};
  argv.insert(argv.end(), catArgs.begin(), catArgs.end());
  argv.insert(argv.end(), program.begin(), program.end());
  return runUnderFaketime({"-f", kNow}, argv, {std::string("TZ=") + kZone});
}

void writeFiles(const TempDir& dir, const std::map<std::string, std::string>& files) {
  // The map yields names in text order, so the files are not created in order of rotation. The
  // values may hold zero bytes, as packed logs do.
  for (const auto& [name, bytes] : files) writeFile(dir.file(name), bytes);
}

}  // namespace

TEST(KrelLogCat, RotatedSetGivesKrelAndExportWhatTheWholeLogGives) {
  TempDir dir;
  const Week week = composeWeek(dir);
  const std::string base = dir.file("station.log");
  // Each rotation raises a file's number, so the first part of the week is in .2 and the last in
  // the file without a number.
  writeFiles(dir, {{"station.log.2.gz", gzipOf(week.part[0])},
                   {"station.log.1.xz", xzOf(week.part[1])},
                   {"station.log", week.part[2]},
                   {"whole.log", week.whole}});
  const std::string templ = sourceDir() + "/examples/report.tpl";
  const std::string settings = "STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\nTEMPLATE " + templ + "\n";
  // The two configurations differ in LOGFILE and STATFILE alone, so a difference between the
  // reports can come only from how the log was read.
  writeFile(dir.file("whole.cfg"), "LOGFILE " + dir.file("whole.log") + "\nSTATFILE " +
                                       dir.file("whole.txt") + "\n" + settings);
  writeFile(dir.file("piped.cfg"),
            "LOGFILE /dev/stdin\nSTATFILE " + dir.file("piped.txt") + "\n" + settings);

  CommandResult whole = runUnderFaketime({"-f", kNow}, {krelBinary(), dir.file("whole.cfg")},
                                         {std::string("TZ=") + kZone});
  // The run on the whole log is the yardstick for the piped one, so the test stops here if it
  // fails.
  ASSERT_EQ(whole.status, 0) << whole.out;
  CommandResult piped = catInto({"--rotated", base}, {krelBinary(), dir.file("piped.cfg")});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, whole.out);
  EXPECT_EQ(piped.err, "");
  const std::string report = readFile(dir.file("whole.txt"));
  // Two empty reports would be equal too. Asking for a known word first makes sure that there is a
  // report to compare.
  ASSERT_NE(report.find("Links"), std::string::npos);
  // A plain comparison inside EXPECT_TRUE keeps a failure from printing both reports in full.
  EXPECT_TRUE(readFile(dir.file("piped.txt")) == report);

  CommandResult json = runUnderFaketime({"-f", kNow},
                                        {krelLogBinary(), "export", dir.file("whole.cfg")},
                                        {std::string("TZ=") + kZone});
  ASSERT_EQ(json.status, 0) << json.err;
  CommandResult pipedJson =
      catInto({"--rotated", base}, {krelLogBinary(), "export", dir.file("piped.cfg")});
  EXPECT_EQ(pipedJson.status, 0);
  EXPECT_EQ(pipedJson.err, "");
  EXPECT_EQ(pipedJson.out, json.out);
}

TEST(KrelLogCat, ReadsEveryPackingInTheSetsOrder) {
  TempDir scratch;
  const Week week = composeWeek(scratch);
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;  // "@" stands for the folder
    std::string out;
  };
  const std::string& a = week.part[0];
  const std::string& b = week.part[1];
  const std::string& c = week.part[2];
  // A rotated set runs from the highest number down to BASE, so 10 comes before 9, though 9 would
  // sort as the higher text. LOGs named on their own come before the set even when they follow it
  // on the command line. An unfinished record is accepted just where no further bytes follow it,
  // and an empty file adds none.
  const Case cases[] = {
      {"gzip, xz and plain; other names beside BASE are not of the set",
       {{"station.log.2.gz", gzipOf(a)}, {"station.log.1.xz", xzOf(b)}, {"station.log", c},
        {"station.log.cut", "cut"}, {"station.log-20261222.gz", gzipOf(a)},
        {"station.log.1.gz.tmp", "x"}, {"station.log.01", "x"}, {"other.log.3", "x"}},
       {"--rotated", "@/station.log"},
       week.whole},
      {"zstd, plain numbered, by number not by name",
       {{"station.log.10.zst", zstdOf(a)}, {"station.log.9", b}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       week.whole},
      {"LOGs in the order given, the packing told by the bytes",
       {{"first", gzipOf(a)}, {"second.gz", b}, {"third.log", zstdOf(c)}},
       {"@/first", "@/second.gz", "@/third.log"},
       week.whole},
      {"LOGs before the rotated set",
       {{"archive.xz", xzOf(a)}, {"station.log.1.gz", gzipOf(b)}, {"station.log", c}},
       {"--rotated", "@/station.log", "@/archive.xz"},
       week.whole},
      {"gzip members and zstd frames one after the other",
       {{"station.log.1.gz", gzipOf(a) + gzipOf(b)}, {"station.log", zstdOf(c) + zstdOf("")}},
       {"--rotated", "@/station.log"},
       week.whole},
      {"an empty live log just after a rotation",
       {{"station.log.1", week.whole}, {"station.log", ""}},
       {"--rotated", "@/station.log"},
       week.whole},
      {"a cut at the end of the last file is passed on",
       {{"station.log.1.gz", gzipOf(a + b)}, {"station.log", c + kCutRecord}},
       {"--rotated", "@/station.log"},
       week.whole + kCutRecord},
      {"a cut that only an empty file follows is at the end",
       {{"station.log.1.xz", xzOf(week.whole + kCutRecord)}, {"station.log", ""}},
       {"--rotated", "@/station.log"},
       week.whole + kCutRecord},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh folder for each case keeps files of one case out of the next one's rotated set.
    TempDir dir;
    writeFiles(dir, k.files);
    std::vector<std::string> args;
    for (const std::string& arg : k.args) {
      // A leading @ alone is replaced, so options such as --rotated pass through as they are.
      args.push_back(arg[0] == '@' ? dir.path() + arg.substr(1) : arg);
    }
    CommandResult r = cat(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == k.out) << r.out.size() << " bytes, not " << k.out.size();
    // --output FILE gets the same bytes.
    args.insert(args.begin(), {"--output", dir.file("out.log")});
    // The option goes in front of the existing arguments. out.log lies in the same folder but does
    // not have BASE's name, so it cannot join the set.
    r = cat(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_TRUE(readFile(dir.file("out.log")) == k.out);
  }
}

TEST(KrelLogCat, RefusesASetAndWritesNothing) {
  TempDir scratch;
  const Week week = composeWeek(scratch);
  const std::string& a = week.part[0];
  const std::string& b = week.part[1];
  const std::string& c = week.part[2];
  const std::string gzipped = gzipOf(a);
  // The error expected for this file names byte 100, so the cut here and that message have to
  // change together.
  const std::string zstdHalf = zstdOf(b).substr(0, 100);
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;  // "@" stands for the folder
    std::string err;                // and here too
  };
  // The messages carry worked positions. The notes' fifth byte is "s", which is 115, the type code
  // reported at byte 0. A gzip member ends in an 8-byte trailer, so taking off 9 bytes cuts into
  // the packed data as well. After a whole member, two further bytes are read before the header
  // check fails, hence the size plus 2.
  const Case cases[] = {
      {"a cut before the end",
       {{"station.log.2.gz", gzipOf(a + kCutRecord)}, {"station.log.1.xz", xzOf(b)},
        {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: @/station.log.2.gz ends inside a record: 7 bytes from byte " +
           std::to_string(a.size()) +
           " are not a whole record, and @/station.log.1.xz follows\n"},
      {"a file that is not a log, packed",
       {{"station.log.1.gz", gzipOf("Notes of the station, not its log.\n")}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: @/station.log.1.gz does not look like an event log (record at byte 0 has "
       "type code 115; records of unnamed types: 4 of 4)\n"},
      {"a missing LOG", {{"station.log", c}}, {"@/station.log.1", "@/station.log"},
       "krel-log cat: cannot open @/station.log.1: No such file or directory\n"},
      {"a missing BASE", {{"station.log.1", a}}, {"--rotated", "@/station.log"},
       "krel-log cat: cannot open @/station.log: No such file or directory\n"},
      {"a folder", {{"station.log", c}}, {"@", "@/station.log"},
       "krel-log cat: cannot open @: Is a directory\n"},
      {"bzip2", {{"station.log.2.bz2", kEmptyBzip2}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: @/station.log.2.bz2 is bzip2 data, which cat does not read (gzip, xz and "
       "zstd it does)\n"},
      {"gzip that ends early",
       {{"station.log.1.gz", gzipped.substr(0, gzipped.size() - 9)}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: cannot read @/station.log.1.gz: gzip data ends early at byte " +
           std::to_string(gzipped.size() - 9) + "\n"},
      {"zstd that ends early", {{"station.log.1.zst", zstdHalf}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: cannot read @/station.log.1.zst: zstd data ends early at byte 100\n"},
      {"gzip followed by other bytes",
       {{"station.log.1.gz", gzipped + "trailing"}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: cannot read @/station.log.1.gz: gzip data is corrupt at byte " +
           std::to_string(gzipped.size() + 2) + " (incorrect header check)\n"},
      {"one rotation in two files",
       {{"station.log.1", b}, {"station.log.1.gz", gzipOf(b)}, {"station.log", c}},
       {"--rotated", "@/station.log"},
       "krel-log cat: both @/station.log.1 and @/station.log.1.gz are rotation 1 of "
       "@/station.log\n"},
      {"the output is an input", {{"station.log", c}},
       {"--force", "--output", "@/station.log", "@/station.log"},
       "krel-log cat: will not write @/station.log: it is the input @/station.log\n"},
  };
  // Unlike the previous test's arguments, a message can name the folder several times, so each @
  // is replaced. The search goes on inside the path just put in, which requires that the path
  // itself holds no @.
  const auto inFolder = [](const TempDir& dir, std::string text) {
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1)) {
      text.replace(at, 1, dir.path());
    }
    return text;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TempDir dir;
    writeFiles(dir, k.files);
    std::vector<std::string> args;
    for (const std::string& arg : k.args) args.push_back(inFolder(dir, arg));
    // Taken once before both runs and compared after the second, so a file left behind by either
    // of them is noticed.
    const auto before = folderSnapshot(dir.path());
    CommandResult r = cat(args);
    EXPECT_EQ(r.status, 1);
    // Nothing may reach the output even when the fault lies in a later file, since a program
    // reading the pipe could not take back what it had already been given.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, inFolder(dir, k.err));
    // Into a file: none is made.
    args.insert(args.begin(), {"--output", dir.file("out.log")});
    // The case that names an input as its output now has two --output options. The same message is
    // expected, so the later one has to win.
    r = cat(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, inFolder(dir, k.err));
    EXPECT_TRUE(folderSnapshot(dir.path()) == before);
  }
}

TEST(KrelLogCat, WarnsOfFilesOutOfOrder) {
  TempDir dir;
  const Week week = composeWeek(dir);
  // The newest part first, an empty file between: the oldest begins days
  // before the newest ends.
  writeFiles(dir, {{"station.log.2", week.part[2]}, {"station.log.1", ""},
                   {"station.log", week.part[0]}});
  // The highest number is read first, so here the week's last part precedes its first. The empty
  // file between them has no times and must not break the comparison of its neighbours.
  CommandResult r = cat({"--rotated", dir.file("station.log")});
  EXPECT_EQ(r.status, 0);
  // This is a warning and no refusal: the bytes are passed on in the order of the set and are not
  // sorted by time.
  EXPECT_TRUE(r.out == week.part[2] + week.part[0]);
  // The gap is over six days, from December 15, 10:55:09 to December 21, 22:50:00, well past the
  // one day at which the warning speaks.
  EXPECT_EQ(r.err, "krel-log cat: warning: " + dir.file("station.log") +
                       " begins at 2026-12-15 10:55:09 UTC, a day or more before " +
                       dir.file("station.log.2") +
                       " ends (2026-12-21 22:50:00 UTC): are the files out of order?\n");
}

TEST(KrelLogCat, UsageErrors) {
  const std::string tryHelp = "\nTry 'krel-log cat --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // None of these cases needs a file, because the arguments are refused on their own. Standard
  // input is ruled out since a pipe cannot be read a second time from its start.
  const Case cases[] = {
      {{}, "krel-log cat: missing LOG (or --rotated BASE)" + tryHelp},
      {{"-"}, "krel-log cat: a LOG cannot be standard input (-): cat reads each LOG twice" +
                  tryHelp},
      {{"--rotated"}, "krel-log cat: --rotated needs a value" + tryHelp},
  };
  for (const Case& c : cases) {
    CommandResult r = cat(c.args);
    // Status 2 lets a script tell a wrong command line from a set of logs that was refused, which
    // gives 1.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}
