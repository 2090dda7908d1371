// krel-log export against Krel's report of the same run: a probe template
// prints every keyword, graph and date, and tests/support/check_export.py
// (Python's json and csv modules) compares them with the JSON and the CSV.
// Then what export does with an empty period, a failing run, a full node
// table and the JSON escaping of a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "text/json_text.h"
#include "support/test_support.h"

namespace {

const char* const kNow = "2026-12-22 12:00:00";

std::string checker() {
  std::string path = sourceDir();
  path += "/tests/support/check_export.py";
  return path;
}

std::vector<std::string> zoneEnv(const std::string& tz) {
  return {tz.empty() ? std::string("TZ") : "TZ=" + tz};
}

// Runs the Python statements `script` with the file as sys.argv[1]; its
// assertions fail the test.
void expectPython(const std::string& script, const std::string& file) {
  CommandResult checked =
      runCommand({"/usr/bin/python3", "-c", "import json,sys\n" + script, file});
  EXPECT_EQ(checked.status, 0) << checked.err;
}

// The checker's verdict: 0 passes; 77 passed but left out a check whose
// tool is not installed, which skips the test with the checker's note.
void expectCheckerPasses(const CommandResult& checked) {
  if (checked.status == 77) GTEST_SKIP() << checked.err;
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}

// promtool (Debian's prometheus package; scripts/test installs it) reads
// the OpenMetrics text as Prometheus does and lints its names. Without it
// the test is skipped, with a note.
void expectPromtoolPasses(const std::string& metrics) {
  if (runCommand({"/bin/sh", "-c", "command -v promtool"}).status != 0) {
    GTEST_SKIP() << "not checked: promtool is not installed (Debian's prometheus)";
  }
  CommandResult checked =
      runCommand({"/bin/sh", "-c", "exec promtool check metrics < \"$1\"", "sh", metrics});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(checked.out + checked.err, "");
}

CommandResult runExport(const std::vector<std::string>& args, const std::string& tz) {
  std::vector<std::string> program = {krelLogBinary(), "export"};
  program.insert(program.end(), args.begin(), args.end());
  return runUnderFaketime({"-f", kNow}, program, zoneEnv(tz));  // frozen: generated_at
}

// Krel's report with the probe template, the JSON and the CSV of the same
// run, compared by the checker; also the day CSV, the CSV without totals
// and the OpenMetrics text (with every node when `perNode`: 16,000 nodes
// make 256,000 samples, seconds of checking).
void compareWithReport(StationFiles& station, const std::string& tz, bool perNode = true) {
  CommandResult made = runCommand({"/usr/bin/python3", checker(), "template", station.templ});
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  CommandResult krel = runKrel({station.config}, kNow, tz);
  ASSERT_EQ(krel.status, 0);
  ASSERT_EQ(krel.out, kBanner);
  const std::string json = station.dir.file("figures.json");
  const std::string csv = station.dir.file("figures.csv");
  CommandResult exported = runExport({"--force", "--output", json, station.config}, tz);
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "");
  // The same notes as krel's run: what the log does not hold, say.
  EXPECT_EQ(exported.err, krel.err);
  exported = runExport({"--csv", "--force", "--output=" + csv, station.config}, tz);
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The day CSV, the CSV without its totals row and the OpenMetrics text.
  const std::string days = station.dir.file("days.csv");
  const std::string noTotals = station.dir.file("nototals.csv");
  const std::string metrics = station.dir.file("figures.prom");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--csv", "--days", "--output", days},
        std::vector<std::string>{"--csv", "--no-totals", "--output", noTotals},
        perNode ? std::vector<std::string>{"--openmetrics", "--per-node", "--output", metrics}
                : std::vector<std::string>{"--openmetrics", "--output", metrics}}) {
    std::vector<std::string> all = args;
    all.insert(all.begin(), "--force");
    all.push_back(station.config);
    exported = runExport(all, tz);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.err, krel.err);
  }
  expectPromtoolPasses(metrics);
  std::vector<std::string> env = zoneEnv(tz);
  CommandResult checked = runCommand({"/usr/bin/python3", checker(), "check", station.report,
                                      json, csv, days, noTotals, metrics},
                                     env);
  expectCheckerPasses(checked);
}

}  // namespace

TEST(ExportE2e, WeekFixtureEqualsTheReport) {
  const std::string fixtures = sourceDir() + "/tests/fixtures/";
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeLog(readFile(fixtures + "week.log.txt"), station.log, "Europe/Berlin");
  compareWithReport(station, "Europe/Berlin");
}

// 10 and 16,000 nodes; the whole day, a window with a half hour (five
// slots an hour), one across midnight (six); a zone with daylight saving
// and none at all.
TEST(ExportE2e, SyntheticLogsEqualTheReport) {
  const char* const windows[] = {"CM", "08:30-17:30", "22:00-06:00"};
  const char* const zones[] = {"Europe/Berlin", ""};
  for (const int nodes : {10, 16000}) {
    StationFiles station("");
    const std::string end = std::to_string(utc(2026, 12, 22, 10, 0));
    CommandResult synth = runCommand({krelLogBinary(), "synth", "--records",
                                      nodes > 10 ? "120000" : "20000", "--nodes",
                                      std::to_string(nodes), "--days", "7", "--end", end,
                                      "--seed", "3", station.log});
    ASSERT_EQ(synth.status, 0) << synth.err;
    for (const char* window : windows) {
      for (const char* zone : zones) {
        SCOPED_TRACE(std::to_string(nodes) + " nodes, " + window + ", TZ " +
                     (*zone != '\0' ? zone : "unset"));
        station.configure(std::string("STARTDAY 8\nENDDAY 0\nCRASH 300\nWORKTIME ") + window +
                          "\n");
        compareWithReport(station, zone, nodes == 10);
      }
    }
  }
}

// The period day by day on synthetic logs of 300, 2,000 and 16,000 nodes,
// each under one of the three windows and zones in turn (a zone with
// daylight saving each way, and one without): one day per work window, in
// order, adding up to the totals; the JSON valid against the schema; the
// CSVs with the period's columns, the day CSV and the CSV without totals;
// the OpenMetrics text accepted by promtool and holding the JSON's figures
// (every node's with up to 2,000 nodes).
TEST(ExportE2e, DaysAddUpToTheTotalsInEveryWindowAndZone) {
  const char* const windows[] = {"CM", "22:00-06:00", "08:00-20:00"};
  const char* const zones[] = {"UTC", "Europe/Berlin", "America/New_York"};
  const int nodeCounts[] = {300, 2000, 16000};
  for (int n = 0; n < 3; ++n) {
    const int nodes = nodeCounts[n];
    StationFiles station("");
    // 40 days back from the clock, across the autumn change of both zones.
    const std::string end = std::to_string(utc(2026, 12, 22, 10, 0));
    CommandResult synth = runCommand({krelLogBinary(), "synth", "--records",
                                      nodes > 2000 ? "150000" : "40000", "--nodes",
                                      std::to_string(nodes), "--days", "60", "--end", end,
                                      "--seed", "5", station.log});
    ASSERT_EQ(synth.status, 0) << synth.err;
    for (int w = 0; w < 3; ++w) {
      const char* window = windows[w];
      const char* zone = zones[(w + n) % 3];
      SCOPED_TRACE(std::to_string(nodes) + " nodes, " + window + ", TZ " + zone);
      station.configure(std::string("STARTDAY 58\nENDDAY 2\nCRASH 300\nWORKTIME ") + window +
                        "\n");
      const std::string json = station.dir.file("figures.json");
      const std::string csv = station.dir.file("figures.csv");
      const std::string days = station.dir.file("days.csv");
      const std::string noTotals = station.dir.file("nototals.csv");
      const std::string metrics = station.dir.file("figures.prom");
      const std::vector<std::string> metricsArgs =
          nodes <= 2000 ? std::vector<std::string>{"--openmetrics", "--per-node"}
                        : std::vector<std::string>{"--openmetrics"};
      for (const auto& [args, out] :
           {std::pair{std::vector<std::string>{}, json},
            std::pair{std::vector<std::string>{"--csv"}, csv},
            std::pair{std::vector<std::string>{"--csv", "--days"}, days},
            std::pair{std::vector<std::string>{"--csv", "--no-totals"}, noTotals},
            std::pair{metricsArgs, metrics}}) {
        std::vector<std::string> all = args;
        for (const std::string& arg : {std::string("--force"), std::string("--output"), out,
                                       station.config}) {
          all.push_back(arg);
        }
        CommandResult exported = runExport(all, zone);
        ASSERT_EQ(exported.status, 0) << exported.err;
        EXPECT_EQ(exported.err, "");
      }
      expectPromtoolPasses(metrics);
      CommandResult checked = runCommand({"/usr/bin/python3", checker(), "exports", json, csv,
                                          days, noTotals, metrics, "56"},
                                         zoneEnv(zone));
      expectCheckerPasses(checked);
    }
  }
}

// A period in which nothing happened has one zeroed day per window.
TEST(ExportE2e, AnEmptyPeriodHasItsDaysZeroed) {
  StationFiles station("STARTDAY 3\nENDDAY 0\nWORKTIME 22:00-06:00\n");
  composeLog("2026-12-01 09:00:00 +0000 Dial 60\n", station.log);
  const std::string json = station.dir.file("figures.json");
  CommandResult exported = runExport({"--output", json, station.config}, "UTC");
  ASSERT_EQ(exported.status, 0) << exported.err;
  expectPython(R"(
d = json.load(open(sys.argv[1]))
assert d["generated_at"] == "2026-12-22T12:00:00+00:00", d["generated_at"]
days = [(x["date"], x["start"], x["end"]) for x in d["days"]]
assert days == [("2026-12-19", "2026-12-19T22:00:00+00:00", "2026-12-20T06:00:00+00:00"),
                ("2026-12-20", "2026-12-20T22:00:00+00:00", "2026-12-21T06:00:00+00:00"),
                ("2026-12-21", "2026-12-21T22:00:00+00:00", "2026-12-22T06:00:00+00:00")], days
for x in d["days"]:
    assert all(x[k] == 0 for k in x if k not in ("date", "start", "end")), x
)",
               json);
  CommandResult checked = runCommand({"/usr/bin/python3", checker(), "schema", json});
  expectCheckerPasses(checked);
}

// Sessions of 4 GB: export's figures are exact, where the report's 32-bit
// values keep the low 32 bits of the same sums (as 32-bit counters that
// wrap at each addition would hold them). The checker also asserts that
// no figure is negative and that each total is the sum of the nodes'.
TEST(ExportE2e, TrafficPast2To32IsExactAndTheReportKeepsItsLow32Bits) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeLog(readFile(sourceDir() + "/tests/fixtures/gigabytes.log.txt"), station.log,
             "Europe/Berlin");
  compareWithReport(station, "Europe/Berlin");
  expectPython(R"(
d = json.load(open(sys.argv[1]))
t = d["totals"]
nodes = {n["address"]: n for n in d["nodes"]}
assert list(nodes) == ["1:100/1.0", "2:463/1.1", "2:5020/10.0"], list(nodes)
big = nodes["2:5020/10.0"]
want = {"ins": 1, "outs": 1, "in_mail": 8294967295, "in_echo": 3000000001,
        "in_files": 4000000000, "out_mail": 4000000000, "out_echo": 5000000000,
        "out_files": 4294967295, "sent_mail": 8000000000, "sent_echo": 5000000000,
        "sent_files": 4000000000, "recv_mail": 4294967295, "recv_echo": 3000000001,
        "recv_files": 4294967295, "in_elapsed": 3600, "out_elapsed": 1800}
assert {k: big[k] for k in want} == want, big
assert nodes["1:100/1.0"]["in_mail"] == 2**32, nodes["1:100/1.0"]
want = {"in_mail": 12589934591, "out_mail": 4000000003, "sent_mail": 8294967297,
        "recv_mail": 8294967297, "in_echo": 3000000001, "out_echo": 5000000007,
        "sent_echo": 5000000003, "recv_echo": 3000000005, "in_files": 4000000000,
        "out_files": 4294967306, "sent_files": 4000000005, "recv_files": 4294967301,
        "ins": 2, "outs": 2, "links": 3, "busy_seconds": 6060, "online_seconds": 6060}
assert {k: t[k] for k in want} == want, t
)",
               station.dir.file("figures.json"));
  // The report's values as 32-bit counters leave them.
  const std::string report = readFile(station.report);
  for (const char* line : {"T in_mail -294967297\n", "T sent_mail -294967295\n",
                           "T recv_files 5\n", "T out_files 10\n", "T ins 2\n"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line;
  }
  const std::string csv = readFile(station.dir.file("figures.csv"));
  EXPECT_NE(csv.find("\r\n2:5020/10.0,2,5020,10,0,1,1,8294967295,3000000001,4000000000,4000000000,"
                     "5000000000,4294967295,8000000000,5000000000,4000000000,4294967295,"
                     "3000000001,4294967295,3600,1800,"
                     "2026-12-16T00:00:00+01:00,2026-12-22T23:59:59+01:00\r\n"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n*,,,,,2,2,12589934591,3000000001,4000000000,4000000003,5000000007,"
                     "4294967306,8294967297,5000000003,4000000005,8294967297,3000000005,"
                     "4294967301,4200,1860,"
                     "2026-12-16T00:00:00+01:00,2026-12-22T23:59:59+01:00\r\n"),
            std::string::npos)
      << csv;
}

TEST(ExportE2e, APeriodWithoutSessionsIsAnExportOfZeros) {
  StationFiles station("STARTDAY 1\nENDDAY 0\nWORKTIME 08:00-20:00\n");
  composeLog("2026-12-22 09:00:00 +0000 Dial 60\n2026-12-22 09:30:00 +0000 Answer 30\n",
             station.log);
  writeFile(station.templ, "#TotalDials#\n");
  const std::string json = station.dir.file("figures.json");
  CommandResult exported = runExport({"--output", json, station.config}, "UTC");
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::string script =
      "d=json.load(open(sys.argv[1]))\n"
      "assert d['nodes']==[] and d['messages']==[], d\n"
      "assert d['totals']['dials']==1 and d['totals']['answers']==1, d['totals']\n"
      "assert d['totals']['links']==0 and d['totals']['ins']==0, d['totals']\n"
      "assert d['period']['days']==1, d['period']\n"
      "assert d['window']=={'whole_day':False,'start':'08:00','end':'20:00',"
      "'slots_per_hour':4}, d['window']\n"
      "assert d['series']['dial'][36]==6 and d['series']['answer'][38]==3, d['series']\n";
  expectPython(script, json);
  EXPECT_FALSE(fileExists(station.report));  // nothing is written but the export
}

TEST(ExportE2e, AFailedRunIsKrelsMessageOnStandardErrorAndNoOutput) {
  struct Case {
    const char* settings;  // after LOGFILE, STATFILE, TEMPLATE
    bool composeLog;
    std::string err;
  };
  StationFiles probe("");
  const Case cases[] = {
      {"STARTDAY 1\nENDDAY 0\n", true,
       "\nERROR: Keyword 'WORKTIME' not found in config file\n"},
      {"STARTDAY 1\nENDDAY 0\nWORKTIME CM\nWORKTIME CM\n", true,
       "\nERROR: Duplicate keyword 'WORKTIME' at line 7\n"},
      {"STARTDAY 1\nENDDAY 0\nWORKTIME CM\n", false,
       "\nERROR: Can not open file " + probe.log + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    StationFiles station(c.settings);
    const std::string out = station.dir.file("figures.json");
    if (c.composeLog) composeLog("2026-12-22 09:00:00 +0000 Dial 60\n", station.log);
    CommandResult exported = runExport({"--output", out, station.config}, "UTC");
    EXPECT_EQ(exported.status, 1);
    EXPECT_EQ(exported.out, "");
    std::string expected = c.err;
    if (!c.composeLog) {
      expected = "\nERROR: Can not open file " + station.log + "\nkrel: cannot open LOGFILE " +
                 station.log + ": No such file or directory\n";
    }
    EXPECT_EQ(exported.err, expected);
    EXPECT_FALSE(fileExists(out));
    CommandResult toStdout = runExport({station.config}, "UTC");
    EXPECT_EQ(toStdout.status, 1);
    EXPECT_EQ(toStdout.out, "");
  }
}

// The node table takes 16,382 nodes; a session of a further node prints
// "Too many nodes..." as Krel does, twice without CRASH (its count and its
// line).
// Standard error gets every one, the JSON the first hundred and a count of
// the rest.
TEST(ExportE2e, AFullNodeTableKeepsItsMessagesBounded) {
  StationFiles station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
  constexpr int kNodes = 16382 + 150;
  std::string text;
  for (int i = 0; i < kNodes; ++i) {
    text += "2026-12-22 09:00:00 +0000 Incoming 10 2:" + std::to_string(1 + i / 1000) + "/" +
            std::to_string(i % 1000) + ".0 1 1 1 1 1 1\n";
  }
  composeLog(text, station.log);
  const std::string json = station.dir.file("figures.json");
  CommandResult exported = runExport({"--output", json, station.config}, "UTC");
  ASSERT_EQ(exported.status, 0) << exported.err.substr(0, 200);
  std::string expectedErr;
  for (int i = 0; i < 300; ++i) expectedErr += "\nERROR: Too many nodes...\n";
  EXPECT_EQ(exported.err, expectedErr);
  const std::string script =
      "d=json.load(open(sys.argv[1]))\n"
      "m=d['messages']\n"
      "assert m==['ERROR: Too many nodes...']*100+['(200 more messages, as on standard error)'],"
      " m[-3:]\n"
      "assert len(d['nodes'])==16382 and d['totals']['links']==16382\n";
  expectPython(script, json);
}

TEST(ExportJson, StringsAreEscapedAndReadAsCodePage437) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\r\t\b\f", "\"\\n\\r\\t\\b\\f\""},
      {std::string("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\x7F\""},
      {std::string("\0", 1), "\"\\u0000\""},
      {"\x80\xB0\xDB\xE1\xFF", "\"\xC3\x87\xE2\x96\x91\xE2\x96\x88\xC3\x9F\xC2\xA0\""},
  };
  for (const auto& [text, expected] : cases) {
    std::string out;
    appendJsonString(out, text);
    EXPECT_EQ(out, expected);
  }
  // Every byte, read back by Python, is the character of code page 437.
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string json;
  appendJsonString(json, all);
  TempDir dir;
  writeFile(dir.file("all.json"), json);
  expectPython("s=json.load(open(sys.argv[1],encoding='utf-8'))\n"
               "assert s==bytes(range(1,256)).decode('cp437'), s\n",
               dir.file("all.json"));
}

// The output is never one of the run's files, never replaced without
// --force, and refused before the log is read.
TEST(ExportE2e, TheOutputNeverReplacesTheRunsFiles) {
  StationFiles station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
  composeLog("2026-12-22 09:00:00 +0000 Incoming 10 2:5020/10.0 1 1 1 1 1 1\n", station.log);
  writeFile(station.templ, "#TotalIns#\n");
  writeFile(station.report, "yesterday's report\n");
  const std::string existing = station.dir.file("figures.json");
  writeFile(existing, "old figures\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"--output", station.log, "--force"}, "it is the input " + station.log},
      {{"--output", station.config, "--force"}, "it is the input " + station.config},
      {{"--output", station.templ, "--force"}, "it is the input " + station.templ},
      {{"--output", station.report, "--force"}, "it is the input " + station.report},
      {{"--output", existing}, "it exists (--force replaces it)"},
      {{"--output", station.dir.path(), "--force"}, "it is a directory"},
  };
  const std::string before[] = {readFile(station.log), readFile(station.config),
                                readFile(station.templ), readFile(station.report)};
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(station.config);
    CommandResult r = runExport(args, "UTC");
    EXPECT_EQ(r.status, 1) << c.err;
    EXPECT_EQ(r.err, "krel-log export: will not write " + c.args[1] + ": " + c.err + "\n");
  }
  EXPECT_EQ(readFile(station.log), before[0]);
  EXPECT_EQ(readFile(station.config), before[1]);
  EXPECT_EQ(readFile(station.templ), before[2]);
  EXPECT_EQ(readFile(station.report), before[3]);
  EXPECT_EQ(readFile(existing), "old figures\n");
  // Refused before the log is read: a missing log is not reached.
  std::remove(station.log.c_str());
  CommandResult early = runExport({"--output", existing, station.config}, "UTC");
  EXPECT_EQ(early.err, "krel-log export: will not write " + existing +
                           ": it exists (--force replaces it)\n");
  composeLog("2026-12-22 09:00:00 +0000 Incoming 10 2:5020/10.0 1 1 1 1 1 1\n", station.log);

  // With --force the file is replaced whole; the export on standard output
  // is the same bytes.
  CommandResult forced = runExport({"--force", "--output", existing, station.config}, "UTC");
  EXPECT_EQ(forced.status, 0) << forced.err;
  CommandResult toStdout = runExport({station.config}, "UTC");
  EXPECT_EQ(toStdout.status, 0);
  EXPECT_EQ(readFile(existing), toStdout.out);
  EXPECT_NE(toStdout.out.find("\"address\": \"2:5020/10.0\""), std::string::npos);
}
