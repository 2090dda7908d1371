// krel-log history and export --history end to end, on real SQLite files
// read through the library: a station stored one day at a time holds the
// rows of one run over the whole period; the stored range exports as the
// log does; a run killed at any moment leaves the database whole; two runs
// at once both land; every refusal leaves the file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "history/history_store.h"
#include "support/test_support.h"

namespace {

const char* const kNow = "2026-12-22 12:00:00";

// The rows of a table in key order, each as its columns joined by '|'.
std::vector<std::string> tableRows(const std::string& path, const std::string& table) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << "cannot open " << path;
    sqlite3_close(db);
    return rows;
  }
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "SELECT * FROM " + table + " ORDER BY 1, 2";
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(statement); ++c) {
        if (c != 0) row += "|";
        const unsigned char* text = sqlite3_column_text(statement, c);
        row += text != nullptr ? reinterpret_cast<const char*>(text) : "";
      }
      rows.push_back(row);
    }
  } else {
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// One query's first value, as text.
std::string queryText(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string value = "(failed)";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(statement, 0);
      value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return value;
}

// Runs SQL on a database that the test makes.
void runSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error;
  sqlite3_free(error);
  sqlite3_close(db);
}

struct Contents {
  std::vector<std::string> days, nodes;
  bool operator==(const Contents&) const = default;
};
Contents contents(const std::string& path) {
  return {tableRows(path, "days"), tableRows(path, "node_days")};
}

CommandResult runTool(const std::vector<std::string>& args, const std::string& now = kNow,
                      const std::string& tz = "UTC") {
  std::vector<std::string> program = {krelLogBinary()};
  program.insert(program.end(), args.begin(), args.end());
  return runUnderFaketime({"-f", now}, program, {"TZ=" + tz});
}

// "YYYY-MM-DD 12:00:00" of `days` days before 2026-12-22.
std::string noonBefore(int days) {
  const time_t t = static_cast<time_t>(utc(2026, 12, 22, 12, 0)) - time_t{days} * 86400;
  struct tm parts;
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// A synthetic station of 300 nodes over the 62 days before the clock.
void synthesize(const std::string& log, int records, int seed) {
  CommandResult synth =
      runCommand({krelLogBinary(), "synth", "--records", std::to_string(records), "--nodes",
                  "300", "--days", "62", "--end", std::to_string(utc(2026, 12, 22, 10, 0)),
                  "--seed", std::to_string(seed), "--force", log});
  ASSERT_EQ(synth.status, 0) << synth.err;
}

// The column's place in a row of tableRows.
size_t columnOf(const std::string& path, const std::string& table, const std::string& column) {
  const std::string at =
      queryText(path, "SELECT cid FROM pragma_table_info('" + table + "') WHERE name = '" +
                          column + "'");
  return static_cast<size_t>(std::stoul(at));
}

std::vector<std::string> fields(const std::string& row) {
  std::vector<std::string> out(1);
  for (const char c : row) {
    if (c == '|') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

// Sixty nightly runs (STARTDAY 2, ENDDAY 1), each under the clock of its
// day, against one run over the sixty days: the same rows, but for the
// CRASH marks of a node's first incoming session of a window, which only
// the long run can see follow a session of the window before (the
// nightly counts are never higher); the windows add up to export's totals
// of the period; a day run again changes nothing; and the stored range
// exports as export gives the period from the log.
TEST(HistoryE2e, NightlyRunsHoldTheRowsOfOneRunOverThePeriod) {
  StationFiles station("STARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  synthesize(station.log, 60000, 5);
  const std::string whole = station.dir.file("whole.db");
  const std::string nightly = station.dir.file("nightly.db");
  CommandResult run = runTool({"history", "--db", whole, station.config});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  station.configure("STARTDAY 2\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  for (int day = 59; day >= 0; --day) {
    run = runTool({"history", "--db", nightly, station.config}, noonBefore(day));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const Contents once = contents(whole);
  const Contents daily = contents(nightly);
  ASSERT_EQ(once.days.size(), 60u);
  EXPECT_GT(once.nodes.size(), 60u * 200);
  EXPECT_EQ(once.days.front().substr(0, 10), "2026-10-23");
  ASSERT_EQ(daily.days.size(), once.days.size());
  ASSERT_EQ(daily.nodes.size(), once.nodes.size());
  const size_t dayCrash = columnOf(whole, "days", "crash_marks");
  const size_t nodeCrash = columnOf(whole, "node_days", "crash_marks");
  uint64_t missed = 0;
  for (const auto& [rows, other, crash] :
       {std::tuple{&once.days, &daily.days, dayCrash}, std::tuple{&once.nodes, &daily.nodes, nodeCrash}}) {
    for (size_t r = 0; r < rows->size(); ++r) {
      std::vector<std::string> a = fields((*rows)[r]);
      std::vector<std::string> b = fields((*other)[r]);
      ASSERT_EQ(a.size(), b.size());
      const uint64_t longRun = std::stoull(a[crash]);
      const uint64_t night = std::stoull(b[crash]);
      EXPECT_LE(night, longRun) << (*rows)[r];
      missed += longRun - night;
      a[crash] = b[crash] = "";
      EXPECT_EQ(a, b);
    }
  }
  EXPECT_LT(missed, 40u);  // a first session of a window, now and then

  // The windows' sums are export's totals, every figure the totals have.
  station.configure("STARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  const std::string json = station.dir.file("export.json");
  run = runTool({"export", "--output", json, station.config});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string sums = "SELECT ";
  for (const char* key : {"dials", "answers", "busy_seconds", "online_seconds", "in_mail",
                          "sent_files", "recv_echo", "in_elapsed", "ins", "outs"}) {
    sums += std::string(key == std::string("dials") ? "" : " || ',' || ") + "sum(" + key + ")";
  }
  sums += " FROM days";
  CommandResult totals = runCommand(
      {"/usr/bin/python3", "-c",
       "import json,sys\nt=json.load(open(sys.argv[1]))['totals']\n"
       "print(','.join(str(t[k]) for k in ['dials','answers','busy_seconds','online_seconds',"
       "'in_mail','sent_files','recv_echo','in_elapsed','ins','outs']))",
       json});
  ASSERT_EQ(totals.status, 0) << totals.err;
  EXPECT_EQ(queryText(nightly, sums) + "\n", totals.out);

  // A night run again: the database holds what it held.
  station.configure("STARTDAY 2\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  run = runTool({"history", "--db", nightly, station.config}, noonBefore(10));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(contents(nightly) == daily);

  // Three nights of another log: their windows replaced, the others left.
  const std::string other = station.dir.file("other.log");
  synthesize(other, 60000, 6);
  writeFile(station.config, "LOGFILE " + other + "\nSTATFILE " + station.report + "\nTEMPLATE " +
                                station.templ + "\nSTARTDAY 4\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  run = runTool({"history", "--db", nightly, station.config}, noonBefore(20));
  ASSERT_EQ(run.status, 0) << run.err;
  const Contents replaced = contents(nightly);
  ASSERT_EQ(replaced.days.size(), daily.days.size());
  for (size_t d = 0; d < daily.days.size(); ++d) {
    const std::string date = daily.days[d].substr(0, 10);
    const bool inRun = date >= "2026-11-29" && date <= "2026-12-01";
    EXPECT_EQ(replaced.days[d] != daily.days[d], inRun) << date;
  }
  const auto nodesOf = [](const Contents& c, bool inRun) {
    std::vector<std::string> rows;
    for (const std::string& row : c.nodes) {
      const std::string date = row.substr(0, 10);
      if ((date >= "2026-11-29" && date <= "2026-12-01") == inRun) rows.push_back(row);
    }
    return rows;
  };
  EXPECT_EQ(nodesOf(replaced, false), nodesOf(daily, false));
  EXPECT_NE(nodesOf(replaced, true), nodesOf(daily, true));

  // export --history of the range is export's from the log: the day CSV
  // byte for byte, the JSON's days and node figures by the checker.
  station.configure("STARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  const std::string fromLog = station.dir.file("log.csv");
  const std::string fromDb = station.dir.file("db.csv");
  const std::string dbJson = station.dir.file("db.json");
  run = runTool({"export", "--csv", "--days", "--output", fromLog, station.config});
  ASSERT_EQ(run.status, 0) << run.err;
  run = runTool({"export", "--history", whole, "--csv", "--output", fromDb});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(fromDb), readFile(fromLog));
  run = runTool({"export", "--history", whole, "--output", dbJson});
  ASSERT_EQ(run.status, 0) << run.err;
  // The days alike; each node's figures those of export's node, its
  // CRASH marks and last contact of its own.
  CommandResult checked = runCommand(
      {"/usr/bin/python3", "-c",
       "import json,sys\n"
       "a=json.load(open(sys.argv[1])); b=json.load(open(sys.argv[2]))\n"
       "assert a['days']==b['days']\n"
       "nodes={n['address']:n for n in a['nodes']}\n"
       "assert sorted(nodes)==sorted(n['address'] for n in b['nodes'])\n"
       "for n in b['nodes']:\n"
       "  assert all(nodes[n['address']][k]==v for k,v in n.items()\n"
       "             if k not in ('crash_marks','last_contact')), n['address']\n"
       "assert b['history']=={'worktime':'CM','zone':'UTC','from':None,'to':None}\n",
       json, dbJson});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  checked = runCommand(
      {"/usr/bin/python3", sourceDir() + "/tests/support/check_export.py", "schema", dbJson});
  if (checked.status != 77) {
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  }
  // A part of the range: its windows alone.
  run = runTool({"export", "--history", whole, "--from", "2026-12-01", "--to", "2026-12-03",
                 "--csv", "--no-totals"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 4);
  EXPECT_EQ(run.out.substr(run.out.find('\n') + 1, 11), "2026-12-01,");
}

// SIGKILL at twenty seeded moments of runs that replace every window: the
// database passes integrity_check and holds what it held before the run
// or all that the run stores; then two runs of halves of the period at
// once both land.
TEST(HistoryE2e, AKilledRunLeavesTheDatabaseBeforeOrAfterAndTwoRunsAtOnceLand) {
  StationFiles station("STARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  const std::string logs[] = {station.dir.file("a.log"), station.dir.file("b.log")};
  synthesize(logs[0], 400000, 5);
  synthesize(logs[1], 400000, 6);
  const std::string configs[] = {station.dir.file("a.cfg"), station.dir.file("b.cfg")};
  Contents stored[2];
  for (int i = 0; i < 2; ++i) {
    writeFile(configs[i], "LOGFILE " + logs[i] + "\nSTATFILE " + station.report +
                              "\nTEMPLATE " + station.templ +
                              "\nSTARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
    const std::string alone = station.dir.file("alone" + std::to_string(i) + ".db");
    CommandResult run = runTool({"history", "--db", alone, configs[i]});
    ASSERT_EQ(run.status, 0) << run.err;
    stored[i] = contents(alone);
  }
  ASSERT_FALSE(stored[0] == stored[1]);
  const std::string db = station.dir.file("station.db");
  ASSERT_EQ(runTool({"history", "--db", db, configs[0]}).status, 0);
  // How long a run takes, to spread the kills over it.
  const auto began = std::chrono::steady_clock::now();
  ASSERT_EQ(runTool({"history", "--db", db, configs[1]}).status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - began);
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int64_t> moment(0, took.count() * 5 / 4);
  const std::string output = station.dir.file("killed.txt");
  int held = 1;  // the config whose windows the database holds
  int landed = 0;
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k));
    const int next = 1 - held;
    const int pid = startUnderFakeClock({krelLogBinary(), "history", "--db", db, configs[next]},
                                        output, "2026-12-22 12:00:00");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    waitForProgram(pid);
    EXPECT_EQ(queryText(db, "PRAGMA integrity_check"), "ok");
    const Contents now = contents(db);
    const bool before = now == stored[held];
    const bool after = now == stored[next];
    EXPECT_TRUE(before || after);
    if (after) {
      held = next;
      ++landed;
    }
  }
  EXPECT_LT(landed, 20);  // some kills fell before the commit

  // Two halves of the period at once, into a fresh database.
  const std::string both = station.dir.file("both.db");
  const std::string halves[] = {station.dir.file("first.cfg"), station.dir.file("second.cfg")};
  const char* const periods[] = {"STARTDAY 61\nENDDAY 31\n", "STARTDAY 31\nENDDAY 1\n"};
  int pids[2];
  for (int i = 0; i < 2; ++i) {
    writeFile(halves[i], "LOGFILE " + logs[0] + "\nSTATFILE " + station.report + "\nTEMPLATE " +
                             station.templ + "\n" + periods[i] + "WORKTIME CM\nCRASH -1\n");
  }
  const std::string whole = station.dir.file("whole.db");
  writeFile(station.dir.file("whole.cfg"), "LOGFILE " + logs[0] + "\nSTATFILE " + station.report +
                                               "\nTEMPLATE " + station.templ +
                                               "\nSTARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH -1\n");
  ASSERT_EQ(runTool({"history", "--db", whole, station.dir.file("whole.cfg")}).status, 0);
  const std::string outputs[] = {station.dir.file("first.txt"), station.dir.file("second.txt")};
  for (int i = 0; i < 2; ++i) {
    pids[i] = startUnderFakeClock({krelLogBinary(), "history", "--db", both, halves[i]},
                                  outputs[i], "2026-12-22 12:00:00");
    ASSERT_GT(pids[i], 0);
  }
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(waitForProgram(pids[i]), 0);
    EXPECT_EQ(readFile(outputs[i]), "");
  }
  EXPECT_TRUE(contents(both) == contents(whole));
}

// Two short runs that make one new database at the same moment, again and
// again: each lands and the database holds both, wherever the second
// meets the first (its first look, the switch to WAL, the lock).
TEST(HistoryE2e, TwoRunsMakingOneNewDatabaseAtOnceBothLand) {
  StationFiles station("STARTDAY 4\nENDDAY 1\nWORKTIME CM\nCRASH -1\n");
  synthesize(station.log, 3000, 8);
  const std::string halves[] = {station.dir.file("first.cfg"), station.dir.file("second.cfg")};
  const char* const periods[] = {"STARTDAY 4\nENDDAY 2\n", "STARTDAY 2\nENDDAY 1\n"};
  for (int i = 0; i < 2; ++i) {
    writeFile(halves[i], "LOGFILE " + station.log + "\nSTATFILE " + station.report +
                             "\nTEMPLATE " + station.templ + "\n" + periods[i] +
                             "WORKTIME CM\nCRASH -1\n");
  }
  const std::string whole = station.dir.file("whole.db");
  ASSERT_EQ(runTool({"history", "--db", whole, station.config}).status, 0);
  const Contents want = contents(whole);
  ASSERT_EQ(want.days.size(), 3u);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string both = station.dir.file("both" + std::to_string(round) + ".db");
    const std::string outputs[] = {station.dir.file("first.txt"), station.dir.file("second.txt")};
    int pids[2];
    for (int i = 0; i < 2; ++i) {
      writeFile(outputs[i], "");
      pids[i] = startUnderFakeClock({krelLogBinary(), "history", "--db", both, halves[i]},
                                    outputs[i], kNow);
      ASSERT_GT(pids[i], 0);
    }
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(waitForProgram(pids[i]), 0);
      EXPECT_EQ(readFile(outputs[i]), "");
    }
    EXPECT_TRUE(contents(both) == want);
  }
}

// Names that SQLite would read as its own (a database in memory, a URI)
// are files in the folder krel-log runs in, as any other name is: the
// run stores there, and export reads it back.
TEST(HistoryE2e, NamesThatSQLiteReadsAsItsOwnAreFiles) {
  StationFiles station("STARTDAY 4\nENDDAY 1\nWORKTIME CM\nCRASH -1\n");
  synthesize(station.log, 3000, 9);
  const std::string whole = station.dir.file("whole.db");
  ASSERT_EQ(runTool({"history", "--db", whole, station.config}).status, 0);
  for (const std::string name : {":memory:", "file:h.db?mode=memory"}) {
    SCOPED_TRACE(name);
    const auto inFolder = [&](const std::vector<std::string>& args) {
      std::vector<std::string> program = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"",
                                          station.dir.path(), krelLogBinary()};
      program.insert(program.end(), args.begin(), args.end());
      return runUnderFaketime({"-f", kNow}, program, {"TZ=UTC"});
    };
    CommandResult run = inFolder({"history", "--db", name, station.config});
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(fileExists(station.dir.file(name)));
    EXPECT_TRUE(contents(station.dir.file(name)) == contents(whole));
    run = inFolder({"export", "--history", name, "--csv"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, runTool({"export", "--history", whole, "--csv"}).out);
  }
}

// Each database that a run may not write: the message, status 1, and the
// file's bytes as they were.
TEST(HistoryE2e, ARefusedDatabaseIsLeftAsItWas) {
  StationFiles station("STARTDAY 8\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  synthesize(station.log, 5000, 3);
  const std::string krels = station.dir.file("krels.db");
  ASSERT_EQ(runTool({"history", "--db", krels, station.config}).status, 0);
  const std::string text = station.dir.file("text.db");
  writeFile(text, "not a database at all, but long enough to be read as one's header....\n");
  const std::string other = station.dir.file("other.db");
  runSql(other, "CREATE TABLE t (x INTEGER)");
  const std::string newer = station.dir.file("newer.db");
  ASSERT_EQ(runTool({"history", "--db", newer, station.config}).status, 0);
  runSql(newer, "PRAGMA user_version = 2");
  const std::string folder = station.dir.file("folder");
  mkdir(folder.c_str(), 0755);
  const struct {
    std::string database;
    std::string worktime;
    std::string tz;
    std::string reason;
  } cases[] = {
      {text, "CM", "UTC", "it is not an SQLite database"},
      {other, "CM", "UTC", "it is not a history database of Krel's"},
      {newer, "CM", "UTC", "its schema is version 2, newer than 1 that this krel-log knows"},
      {krels, "08:00-20:00", "UTC", "it holds the history of WORKTIME CM, not 08:00-20:00"},
      {krels, "CM", "Europe/Berlin",
       "it holds the history of the zone UTC, not of the zone Europe/Berlin"},
      {station.log, "CM", "UTC", "it is the input " + station.log},
      {station.config, "CM", "UTC", "it is the input " + station.config},
      {folder, "CM", "UTC", "it is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    station.configure("STARTDAY 8\nENDDAY 1\nCRASH 300\nWORKTIME " + c.worktime + "\n");
    const auto files = folderSnapshot(station.dir.path());
    CommandResult run = runTool({"history", "--db", c.database, station.config}, kNow, c.tz);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "krel-log history: will not write " + c.database + ": " + c.reason + "\n");
    EXPECT_TRUE(folderSnapshot(station.dir.path()) == files);
  }
  // A full disk (the journal cannot grow past 64 KiB; a file-size limit
  // fails as a full disk does, but with EFBIG, which SQLite calls an I/O
  // error rather than a full disk): the run fails, the database as it was.
  station.configure("STARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  synthesize(station.log, 60000, 4);
  const std::string bytes = readFile(krels);
  const Contents held = contents(krels);
  ChildSetup full;
  full.fileSizeLimit = 65536;
  full.ignoreFileSizeSignal = true;
  const std::vector<std::string> history = {krelLogBinary(), "history", "--db", krels,
                                           station.config};
  CommandResult run = runUnderFaketime({"-f", kNow}, history, {"TZ=UTC"}, &full);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "krel-log history: cannot store in " + krels + ": disk I/O error\n");
  EXPECT_EQ(readFile(krels), bytes);
  EXPECT_EQ(queryText(krels, "PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(contents(krels) == held);

  // A read-only folder (not for root, whom no mode stops).
  if (geteuid() == 0) return;
  const std::string locked = station.dir.file("locked");
  mkdir(locked.c_str(), 0755);
  const std::string kept = locked + "/kept.db";
  writeFile(kept, bytes);
  chmod(locked.c_str(), 0555);
  run = runTool({"history", "--db", kept, station.config});
  chmod(locked.c_str(), 0755);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("krel-log history: cannot ", 0), 0u) << run.err;
  EXPECT_EQ(readFile(kept), bytes);
}

// readHistoryView on a database that the real binary stored: the range's
// figures, the same length before it, the months, the days and the
// busiest nodes are the database's sums.
TEST(HistoryView, TheViewHoldsTheDatabasesSums) {
  StationFiles station("STARTDAY 61\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  synthesize(station.log, 60000, 5);
  const std::string path = station.dir.file("station.db");
  ASSERT_EQ(runTool({"history", "--db", path, station.config}).status, 0);
  HistoryDb db;
  ASSERT_TRUE(openHistoryForReading("html", path.c_str(), &db));
  HistoryView view;
  ASSERT_TRUE(readHistoryView(db, 20261201, 20261221, &view));
  closeHistory(&db);
  EXPECT_EQ(view.worktime, "CM");
  EXPECT_EQ(view.zone, "UTC");
  const auto sum = [&](const std::string& what, const std::string& from, const std::string& to) {
    return std::stoull(queryText(path, "SELECT " + what + " FROM days WHERE date BETWEEN '" +
                                           from + "' AND '" + to + "'"));
  };
  const struct {
    const HistoryFigures& figures;
    const char* from;
    const char* to;
  } ranges[] = {{view.current, "2026-12-01", "2026-12-21"},
                {view.previous, "2026-11-10", "2026-11-30"}};
  for (const auto& r : ranges) {
    SCOPED_TRACE(r.from);
    EXPECT_EQ(uint64_t(r.figures.days), 21u);
    EXPECT_EQ(r.figures.sessionsIn, sum("sum(ins)", r.from, r.to));
    EXPECT_EQ(r.figures.sessionsOut, sum("sum(outs)", r.from, r.to));
    EXPECT_EQ(r.figures.received, sum("sum(recv_mail + recv_echo + recv_files)", r.from, r.to));
    EXPECT_EQ(r.figures.sent, sum("sum(sent_mail + sent_echo + sent_files)", r.from, r.to));
    EXPECT_EQ(r.figures.onlineSeconds, sum("sum(online_seconds)", r.from, r.to));
    EXPECT_EQ(r.figures.dials, sum("sum(dials)", r.from, r.to));
    EXPECT_EQ(r.figures.nodes, 300u);
  }
  EXPECT_EQ(view.current.fromDate, 20261201);
  EXPECT_EQ(view.previous.toDate, 20261130);
  ASSERT_EQ(view.months.size(), 3u);
  const int32_t months[] = {202610, 202611, 202612};
  const int32_t days[] = {9, 30, 21};
  for (size_t m = 0; m < 3; ++m) {
    EXPECT_EQ(view.months[m].month, months[m]);
    EXPECT_EQ(view.months[m].days, days[m]);
  }
  EXPECT_EQ(view.months[1].sessionsIn, sum("sum(ins)", "2026-11-01", "2026-11-30"));
  ASSERT_EQ(view.days.size(), 60u);
  EXPECT_EQ(view.days.front().date, 20261023);
  EXPECT_EQ(view.days.back().date, 20261221);
  EXPECT_EQ(view.days.back().received,
            sum("sum(recv_mail + recv_echo + recv_files)", "2026-12-21", "2026-12-21"));
  ASSERT_EQ(view.busiest.size(), 50u);
  for (size_t n = 1; n < view.busiest.size(); ++n) {
    EXPECT_GE(view.busiest[n - 1].sessions, view.busiest[n].sessions);
  }
  const HistoryNode& top = view.busiest.front();
  EXPECT_EQ(std::to_string(top.sessions),
            queryText(path, "SELECT sum(ins + outs) AS s FROM node_days WHERE date >= "
                            "'2026-12-01' GROUP BY address ORDER BY s DESC LIMIT 1"));
  EXPECT_EQ(std::to_string(top.lastContact),
            queryText(path, "SELECT max(last_contact) FROM node_days WHERE address = '" +
                                top.address + "'"));
}

// More nodes than the table holds: their sessions are left out of the
// stored windows, as from the totals, and the run says how many; Krel's own
// "Too many nodes..." comes first. The window of today, not ended, is not
// stored.
TEST(HistoryE2e, RefusedNodesAreLeftOutAndSaidSo) {
  StationFiles station("STARTDAY 2\nENDDAY 0\nWORKTIME CM\n");
  constexpr int kNodes = 16382 + 150;
  std::string text;
  for (int i = 0; i < kNodes; ++i) {
    text += "2026-12-21 09:00:00 +0000 Incoming 10 2:" + std::to_string(1 + i / 1000) + "/" +
            std::to_string(i % 1000) + ".0 1 1 1 1 1 1\n";
  }
  text += "2026-12-22 09:00:00 +0000 Incoming 10 2:1/1.0 1 1 1 1 1 1\n";
  composeLog(text, station.log);
  const std::string db = station.dir.file("station.db");
  CommandResult run = runTool({"history", "--db", db, station.config});
  ASSERT_EQ(run.status, 0) << run.err.substr(0, 200);
  std::string expected;
  for (int i = 0; i < 300; ++i) expected += "\nERROR: Too many nodes...\n";
  expected +=
      "krel-log history: 150 sessions of nodes that the full node table refused are left out, "
      "as they are from the totals\n";
  EXPECT_EQ(run.err, expected);
  EXPECT_EQ(queryText(db, "SELECT group_concat(date) FROM days"), "2026-12-21");
  EXPECT_EQ(queryText(db, "SELECT count(*) || ' ' || sum(ins) FROM node_days"), "16382 16382");
  EXPECT_EQ(queryText(db, "SELECT ins FROM days"), "16382");
}

// Nights across a change of the zone's offset: each window follows the one
// before without a gap or an overlap, whichever hour Krel's period of that
// night begins it at.
TEST(HistoryE2e, NightsAcrossAnOffsetChangeFollowEachOther) {
  const struct {
    const char* zone;
    int firstNight;  // days before 2026-12-22 of the first night's run
  } cases[] = {{"Europe/Berlin", 61}, {"America/New_York", 52}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    StationFiles station("STARTDAY 2\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
    synthesize(station.log, 60000, 5);
    const std::string db = station.dir.file("station.db");
    for (int day = c.firstNight; day > c.firstNight - 8; --day) {
      CommandResult run = runTool({"history", "--db", db, station.config}, noonBefore(day), c.zone);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(queryText(db, "SELECT count(*) FROM days"), "8");
    EXPECT_EQ(queryText(db,
                        "SELECT count(*) FROM days AS a JOIN days AS b "
                        "ON b.date = date(a.date, '+1 day') "
                        "WHERE CAST(strftime('%s', b.window_start) AS INTEGER) = "
                        "CAST(strftime('%s', a.window_end) AS INTEGER) + 1"),
              "7");
  }
}

namespace {

// The rows of the page's table of that id, each as its cells' data-value
// attributes (or, with `text`, the cells' text), in order.
std::vector<std::vector<std::string>> pageTable(const std::string& page, const std::string& id,
                                                bool text = false) {
  std::vector<std::vector<std::string>> rows;
  const size_t start = page.find("id=\"" + id + "\"");
  if (start == std::string::npos) {
    ADD_FAILURE() << "no table " << id;
    return rows;
  }
  const size_t body = page.find("<tbody>", start);
  const std::string table = page.substr(body, page.find("</tbody>", body) - body);
  // Each row's cells: the text of a <td> without attributes, or the digits
  // of a <td data-value="...">.
  const std::string open = text ? "<td>" : "<td data-value=\"";
  const char* const close = text ? "<" : "\"";
  for (size_t r = table.find("<tr>"); r != std::string::npos; r = table.find("<tr>", r + 4)) {
    const size_t end = table.find("</tr>", r);
    const std::string cells = table.substr(r, end - r);
    rows.emplace_back();
    for (size_t c = cells.find(open); c != std::string::npos; c = cells.find(open, c + 1)) {
      const size_t from = c + open.size();
      const std::string value = cells.substr(from, cells.find(close, from) - from);
      if (text || (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)) {
        rows.back().push_back(value);
      }
    }
    if (end == std::string::npos) break;
  }
  return rows;
}

// The change from `previous` to `current` as the page words it.
std::string changeText(double current, double previous) {
  if (previous == 0) return current == 0 ? "\xE2\x80\x94" : "new";
  const double change = (current - previous) * 100.0 / previous;
  if (std::fabs(change) < 0.05) return "0%";
  char text[32];
  std::snprintf(text, sizeof text, "%+.1f", change);
  std::string out = text;
  if (out.size() > 2 && out.substr(out.size() - 2) == ".0") out.resize(out.size() - 2);
  return out + "%";
}

}  // namespace

// Thirty nights stored by krel-log history, then the page of the last
// fifteen days with --history: its #history holds the period beside the
// fifteen days before it with the change, every stored month and every
// stored day, and each figure is the database's own sum.
TEST(HistoryE2e, ThePageShowsTheStoredNightsAsTheDatabaseSumsThem) {
  StationFiles station("STARTDAY 2\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  synthesize(station.log, 60000, 5);
  const std::string db = station.dir.file("station.db");
  for (int day = 29; day >= 0; --day) {
    CommandResult run = runTool({"history", "--db", db, station.config}, noonBefore(day));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  station.configure("STARTDAY 16\nENDDAY 1\nWORKTIME CM\nCRASH 300\n");
  const std::string pagePath = station.dir.file("page.html");
  CommandResult html = runTool({"html", "--history", db, "--output", pagePath, station.config});
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out + html.err, "");
  const std::string page = readFile(pagePath);
  ASSERT_NE(page.find("<section id=\"history\">"), std::string::npos);
  EXPECT_NE(page.find("This period<small class=\"def\"><time datetime=\"2026-12-07\">2026-12-07"
                      "</time> to <time datetime=\"2026-12-21\">2026-12-21</time>"),
            std::string::npos);
  EXPECT_NE(page.find("The period before<small class=\"def\"><time datetime=\"2026-11-22\">"
                      "2026-11-22</time> to <time datetime=\"2026-12-06\">2026-12-06</time>"),
            std::string::npos);

  // The comparison: each row's two figures are the ranges' sums, and its
  // change theirs.
  const std::string figures[] = {"count(*)",
                                 "sum(ins)",
                                 "sum(outs)",
                                 "sum(recv_mail + recv_echo + recv_files)",
                                 "sum(sent_mail + sent_echo + sent_files)",
                                 "sum(online_seconds)",
                                 "sum(dials)"};
  const auto inRange = [&](const std::string& what, const char* from, const char* to) {
    return queryText(db, "SELECT " + what + " FROM days WHERE date BETWEEN '" + from +
                             "' AND '" + to + "'");
  };
  const auto nodesIn = [&](const char* from, const char* to) {
    return queryText(db, std::string("SELECT count(DISTINCT address) FROM node_days WHERE date "
                                     "BETWEEN '") + from + "' AND '" + to + "'");
  };
  std::vector<std::vector<std::string>> expected;
  for (const std::string& figure : figures) {
    expected.push_back({inRange(figure, "2026-12-07", "2026-12-21"),
                        inRange(figure, "2026-11-22", "2026-12-06")});
  }
  expected.push_back({nodesIn("2026-12-07", "2026-12-21"), nodesIn("2026-11-22", "2026-12-06")});
  EXPECT_EQ(expected.front(), (std::vector<std::string>{"15", "15"}));
  EXPECT_EQ(pageTable(page, "history-change"), expected);
  const auto changes = pageTable(page, "history-change", true);
  ASSERT_EQ(changes.size(), expected.size());
  for (size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(changes[r], (std::vector<std::string>{changeText(std::stod(expected[r][0]),
                                                               std::stod(expected[r][1]))}))
        << r;
  }

  // The months: every stored one, its windows, sums and nodes.
  const std::string monthSums =
      "count(*) || '|' || sum(ins) || '|' || sum(outs) || '|' || "
      "sum(recv_mail + recv_echo + recv_files) || '|' || "
      "sum(sent_mail + sent_echo + sent_files) || '|' || sum(online_seconds)";
  std::vector<std::vector<std::string>> months;
  for (const char* month : {"2026-11", "2026-12"}) {
    const std::string like = std::string(" LIKE '") + month + "-%'";
    std::vector<std::string> cells =
        fields(queryText(db, "SELECT " + monthSums + " FROM days WHERE date" + like));
    cells.push_back(
        queryText(db, "SELECT count(DISTINCT address) FROM node_days WHERE date" + like));
    months.push_back(cells);
  }
  EXPECT_EQ(months[0][0], "9");
  EXPECT_EQ(months[1][0], "21");
  EXPECT_EQ(pageTable(page, "history-months"), months);

  // The days: one row and three bars for each stored window, its sessions
  // those of the database.
  const auto days = pageTable(page, "history-day-table", true);
  ASSERT_EQ(days.size(), 30u);
  for (int d = 0; d < 30; ++d) {
    const std::string date = noonBefore(30 - d).substr(0, 10);  // the night before the run
    EXPECT_EQ(days[static_cast<size_t>(d)].front(),
              queryText(db, "SELECT ins + outs FROM days WHERE date = '" + date + "'"))
        << date;
  }
  const size_t chart = page.find("<svg id=\"history-chart\"");
  ASSERT_NE(chart, std::string::npos);
  const std::string bars = page.substr(chart, page.find("</svg>", chart) - chart);
  size_t rects = 0;
  for (size_t at = bars.find("<rect "); at != std::string::npos; at = bars.find("<rect ", at + 1)) {
    ++rects;
  }
  EXPECT_EQ(rects, 90u);
}
