// krel-log's command line end to end: help, version, usage errors with their
// exit status and stream, both option spellings, and "-" for standard input
// and output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

// The binary's path goes in front of args as argv[0], so a test lists just what a user would type
// after the name. TZ=UTC goes with each run because dump prints local dates, which the tests below
// compare as text.
CommandResult krelLog(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {krelLogBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv, {"TZ=UTC"});
}

// Runs `krel-log ARGS < input` through the shell.
CommandResult krelLogFrom(const std::string& input, const std::string& args) {
  // The shell gets the binary as $0 and the input's path as $1, both quoted, so blanks in the
  // folder's path do no harm. args is pasted into the script unquoted and split by the shell:
  // "dump -" becomes two arguments, and a character special to the shell would be interpreted.
  // With exec, krel-log takes the shell's place, so the status is its own.
  return runCommand({"/bin/sh", "-c", "exec \"$0\" " + args + " < \"$1\"", krelLogBinary(), input},
                    {"TZ=UTC"});
}

// command is either empty or a command's name with a blank after it: "synth " gives 'krel-log
// synth --help', "" gives 'krel-log --help'. Without that blank the name and --help would run
// together. The leading newline ends the line of the error itself, so callers append this straight
// to their message.
std::string tryHelp(const std::string& command) {
  return "\nTry 'krel-log " + command + "--help' for more information.\n";
}

// Compared whole with standard output, so a change to the tool's help, even in its blanks, has to
// be made here too.
const char* const kToolHelp =
    "usage: krel-log COMMAND [ARGUMENTS]\n"
    "       krel-log help [COMMAND] | --help | --version\n"
    "Looks into, writes and repairs the mailer's event log.\n"
    "\n"
    "commands:\n"
    "  dump LOG                     print every record of LOG as a line of text\n"
    "  compose [OPTIONS] TEXT OUT   write the log that the text form TEXT describes to OUT\n"
    "  synth [OPTIONS] OUT          write a synthetic log of a busy station to OUT\n"
    "  repair LOG                   mend a log whose last record is cut (stop the mailer first)\n"
    "  cat [OPTIONS] [LOG...]       write the LOGs (also gzip, xz or zstd) as one log for krel\n"
    "  export [OPTIONS] CONFIG      write the figures of Krel's run as JSON, CSV or OpenMetrics\n"
    "  html [OPTIONS] CONFIG        write the figures of Krel's run as one web page\n"
    "  history [OPTIONS] CONFIG     store the period's ended windows in a history database\n"
    "\n"
    "A file named - is standard input or output. 'krel-log help COMMAND' lists\n"
    "a command's options. Exit status: 0 success, 1 failure, 2 bad usage.\n";

}  // namespace

// A table of command lines, each run once and compared in full on both streams. Help and version
// thus have to leave standard error empty, and a usage error has to leave standard output empty.
TEST(KrelLogCli, StatusAndStreamOfEachUsage) {
  TempDir dir;
  // Handed to synth as OUT in the cases that are refused for another reason; no case may create
  // it, which the end of the test checks.
  const std::string out = dir.file("x.log");
  // An error found before a command is known starts with "krel-log:", and one found by a command
  // with "krel-log COMMAND:"; the hint at its end follows the same split. In the last case "--"
  // ends the options, so -h is repair's LOG and b is the argument too many; read as an option, -h
  // would print help and give status 0.
  struct Case {
    std::vector<std::string> args;
    // 0 for help and version, 2 for bad usage; status 1, a failure at work, does not occur in this
    // table.
    int status;
    std::string out;  // the whole standard output
    std::string err;  // the whole standard error
  } cases[] = {
      {{"--help"}, 0, kToolHelp, ""},
      {{"-h"}, 0, kToolHelp, ""},
      {{"help"}, 0, kToolHelp, ""},
      {{"--version"}, 0, std::string("krel-log ") + KREL_VERSION + "\n", ""},
      {{}, 2, "", "krel-log: missing command" + tryHelp("")},
      {{"frobnicate"}, 2, "", "krel-log: unknown command 'frobnicate'" + tryHelp("")},
      {{"--frobnicate"}, 2, "", "krel-log: unknown option '--frobnicate'" + tryHelp("")},
      {{"help", "frobnicate"}, 2, "", "krel-log: unknown command 'frobnicate'" + tryHelp("")},
      {{"help", "dump", "x"}, 2, "", "krel-log: unexpected argument 'x'" + tryHelp("")},
      {{"synth", "--bogus", out}, 2, "",
       "krel-log synth: unknown option '--bogus'" + tryHelp("synth ")},
      {{"synth", "-x", out}, 2, "", "krel-log synth: unknown option '-x'" + tryHelp("synth ")},
      {{"synth", "--records"}, 2, "",
       "krel-log synth: --records needs a value" + tryHelp("synth ")},
      {{"synth", "--records", "ten", out}, 2, "",
       "krel-log synth: --records needs a number from 0 to 18446744073709551615, not 'ten'" +
           tryHelp("synth ")},
      {{"synth", "--nodes=0", out}, 2, "",
       "krel-log synth: --nodes needs a number from 1 to 16382, not '0'" + tryHelp("synth ")},
      {{"synth", "--days=", out}, 2, "",
       "krel-log synth: --days needs a number from 1 to 49000, not ''" + tryHelp("synth ")},
      {{"synth", "--end", "4294967296", out}, 2, "",
       "krel-log synth: --end needs a number from 0 to 4294967295, not '4294967296'" +
           tryHelp("synth ")},
      {{"synth"}, 2, "", "krel-log synth: missing OUT" + tryHelp("synth ")},
      {{"synth", out, out}, 2, "",
       "krel-log synth: unexpected argument '" + out + "'" + tryHelp("synth ")},
      {{"dump"}, 2, "", "krel-log dump: missing LOG" + tryHelp("dump ")},
      {{"dump", "a", "b"}, 2, "", "krel-log dump: unexpected argument 'b'" + tryHelp("dump ")},
      {{"dump", "--records=1", "a"}, 2, "",
       "krel-log dump: unknown option '--records'" + tryHelp("dump ")},
      {{"compose", "a"}, 2, "", "krel-log compose: missing OUT" + tryHelp("compose ")},
      {{"repair"}, 2, "", "krel-log repair: missing LOG" + tryHelp("repair ")},
      {{"export", "--csv", "--openmetrics", "a.cfg"}, 2, "",
       "krel-log export: --csv and --openmetrics exclude each other" + tryHelp("export ")},
      {{"export", "--days", "a.cfg"}, 2, "",
       "krel-log export: --days goes with --csv" + tryHelp("export ")},
      {{"export", "--openmetrics", "--no-totals", "a.cfg"}, 2, "",
       "krel-log export: --no-totals goes with --csv" + tryHelp("export ")},
      {{"export", "--csv", "--per-node", "a.cfg"}, 2, "",
       "krel-log export: --per-node goes with --openmetrics" + tryHelp("export ")},
      {{"export", "--openmetrics=1", "a.cfg"}, 2, "",
       "krel-log export: --openmetrics takes no value" + tryHelp("export ")},
      {{"export"}, 2, "", "krel-log export: missing CONFIG" + tryHelp("export ")},
      {{"export", "--history", "h.db", "a.cfg"}, 2, "",
       "krel-log export: unexpected argument 'a.cfg'" + tryHelp("export ")},
      {{"export", "--history", "h.db", "--openmetrics"}, 2, "",
       "krel-log export: --openmetrics and --history exclude each other" + tryHelp("export ")},
      {{"export", "--to", "2026-12-01", "a.cfg"}, 2, "",
       "krel-log export: --to goes with --history" + tryHelp("export ")},
      {{"export", "--history", "h.db", "--from", "2026-1-1"}, 2, "",
       "krel-log export: --from takes a date YYYY-MM-DD, not '2026-1-1'" + tryHelp("export ")},
      {{"history", "a.cfg"}, 2, "", "krel-log history: --db FILE is needed" + tryHelp("history ")},
      {{"history", "--db", "-", "a.cfg"}, 2, "",
       "krel-log history: --db takes a file, not -" + tryHelp("history ")},
      {{"history", "--db", "", "a.cfg"}, 2, "",
       "krel-log history: --db takes a file, not an empty name" + tryHelp("history ")},
      {{"history", "--db", "h.db"}, 2, "", "krel-log history: missing CONFIG" + tryHelp("history ")},
      {{"repair", "--", "-h", "b"}, 2, "",
       "krel-log repair: unexpected argument 'b'" + tryHelp("repair ")},
  };
  for (const Case& c : cases) {
    std::string line;
    // Joins the arguments for the failure message only. An empty argument, as in history's --db
    // "", shows there as two blanks in a row.
    for (const std::string& arg : c.args) line += " " + arg;
    SCOPED_TRACE("krel-log" + line);
    CommandResult r = krelLog(c.args);
    // EXPECT rather than ASSERT, so a case that fails does not keep the later ones from running.
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_FALSE(fileExists(out));
}

// synth's help is compared word for word, that of the commands in the loop only by its shape:
// usage line, options heading and the -h line.
TEST(KrelLogCli, EachCommandsHelpListsItsOptions) {
  CommandResult synth = krelLog({"synth", "--help"});
  EXPECT_EQ(synth.status, 0);
  EXPECT_EQ(synth.err, "");
  // The ranges given here for --nodes and --days are the ones that the limits test at the end of
  // this file tries out, so the three have to change together.
  EXPECT_EQ(synth.out,
            "usage: krel-log synth [OPTIONS] OUT\n"
            "Writes a synthetic log of a busy station to OUT (OUT - is standard output):\n"
            "sessions, answered calls, dials, terminal, BBS and external periods and\n"
            "marks, in increasing time order over the span. The same options with a\n"
            "fixed --end give the same log. OUT is written beside it first and renamed\n"
            "into place when it is whole.\n"
            "\n"
            "options:\n"
            "  --records N          number of records (default 100000)\n"
            "  --nodes N            distinct remote nodes, 1 to 16382 (default 50)\n"
            "  --days N             length of the span in days, 1 to 49000 (default 7)\n"
            "  --end EPOCH|now      end of the span, seconds since 1970 UTC (default now)\n"
            "  --seed N             seed of the pseudo-random figures (default 1)\n"
            "  --force              replace an existing OUT (a regular file)\n"
            "  -h, --help           print this help and exit\n");
  for (const char* command : {"dump", "compose", "synth", "repair", "cat"}) {
    SCOPED_TRACE(command);
    CommandResult help = krelLog({"help", command});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // rfind with position 0 can match only at the start, so this tests a prefix. The blank after
    // the command's name keeps a longer name from passing.
    EXPECT_EQ(help.out.rfind(std::string("usage: krel-log ") + command + " ", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("\noptions:\n"), std::string::npos);
    EXPECT_NE(help.out.find("  -h, --help "), std::string::npos);
    // -h and --help, anywhere among the arguments, give the same text.
    for (const std::vector<std::string>& args : {std::vector<std::string>{command, "-h"},
                                                 {command, "a", "--help"}}) {
      // Help wins over the other arguments: compose with "a" alone would be a usage error for its
      // missing OUT, yet with --help behind it the status is 0.
      CommandResult same = krelLog(args);
      EXPECT_EQ(same.status, 0);
      EXPECT_EQ(same.out, help.out);
    }
  }
}

// One log goes all the way round: synth writes it to a file and to standard output, dump turns it
// into text, and compose turns that text back into the same bytes. Each step uses the result of
// the one before.
TEST(KrelLogCli, BothOptionSpellingsAndDashForTheStandardStreams) {
  TempDir dir;
  // --opt N and --opt=N are the same option; - is standard output.
  ASSERT_EQ(krelLog({"synth", "--records", "300", "--end", "1797836430", "--nodes", "9",
                     dir.file("spaced.log")})
                .status,
            0);
  // The same figures as in the run above, only spelled with "=". The fixed --end is what makes the
  // two logs comparable, since its default is the current time.
  CommandResult joined =
      krelLog({"synth", "--records=300", "--end=1797836430", "--nodes=9", "-"});
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.err, "");
  const std::string log = readFile(dir.file("spaced.log"));
  EXPECT_EQ(log.size(), joined.out.size());
  // EXPECT_TRUE on the comparison reports a difference without printing two binary logs; the sizes
  // compared above give a first hint of what differs.
  EXPECT_TRUE(joined.out == log);

  // dump - reads standard input.
  CommandResult dumped = krelLog({"dump", dir.file("spaced.log")});
  // ASSERT, because this text is both the expected output of the piped dump and the input of
  // compose below.
  ASSERT_EQ(dumped.status, 0);
  CommandResult piped = krelLogFrom(dir.file("spaced.log"), "dump -");
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out, dumped.out);

  // compose - - from standard input to standard output.
  writeFile(dir.file("spaced.txt"), dumped.out);
  CommandResult composed = krelLogFrom(dir.file("spaced.txt"), "compose - -");
  EXPECT_EQ(composed.status, 0);
  EXPECT_EQ(composed.err, "");
  // Equal bytes show that dump's text holds everything compose needs to rebuild this log.
  EXPECT_TRUE(composed.out == log);

  // A bad line names the program, the file and the line; standard input is -.
  writeFile(dir.file("bad.txt"), "@0 Mark\n@1 Fax 30\n");
  // The first line is good and the second is not, hence ":2:". The status is 1 and not 2, as the
  // command line itself is right, and the record of the good line must not reach standard output.
  CommandResult bad = krelLogFrom(dir.file("bad.txt"), "compose - -");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "krel-log: -:2: unknown event type 'Fax'\n");
  bad = krelLog({"compose", dir.file("bad.txt"), "-"});
  EXPECT_EQ(bad.err, "krel-log: " + dir.file("bad.txt") + ":2: unknown event type 'Fax'\n");
}

// Each number of synth is taken up to its limit and refused one past it,
// with the message that names the range; what a limit gives shows in the
// log's first and last records.
TEST(KrelLogCli, SynthTakesEachNumberUpToItsLimitAndNoFurther) {
  TempDir dir;
  const std::string out = dir.file("synth.log");
  struct Case {
    // A case that is to be refused may hold one option only: its name and value are cut at the
    // first "=", and a second option would end up in the value.
    std::string option;   // --name=value, or several with blanks between
    std::string refusal;  // the range in the refusal; empty when accepted
    std::string first;    // the start of the first record's dump line, when checked
    std::string last;     // the start of the last one's, when checked
  };
  // The upper end is 2^64 - 1, and the refused cases give 2^64. The --seed case uses this range as
  // well.
  const std::string records = "from 0 to 18446744073709551615";
  // In the case with both options the span starts at 4294967295 - 49000 * 86400 = 61367295, which
  // is 710 days and 06:28:15 after the start of 1970.
  const Case cases[] = {
      {"--records=0", "", "", ""},
      {"--records=18446744073709551616", records, "", ""},
      {"--nodes=1", "", "", ""},
      {"--nodes=0", "from 1 to 16382", "", ""},
      {"--nodes=16382", "", "", ""},
      {"--nodes=16383", "from 1 to 16382", "", ""},
      // The end of the test is 2026-12-21 07:00:30.
      {"--days=1", "", "2026-12-20 ", "2026-12-21 0"},
      {"--days=0", "from 1 to 49000", "", ""},
      // A span from before 1970 starts at 1970.
      {"--days=49000", "", "1970-01-0", "2026-12-21 0"},
      {"--days=49001", "from 1 to 49000", "", ""},
      // The first 40 seconds hold the test's 10000 records, 250 a second.
      {"--end=40", "", "1970-01-01 00:00:0", "1970-01-01 00:00:"},
      // 49000 days before the last second that a log can hold: from
      // 1971-12-11 06:28:15 on.
      {"--end=4294967295 --days=49000", "", "1971-12-1", "2106-02-0"},
      {"--end=4294967296", "from 0 to 4294967295", "", ""},
      {"--seed=18446744073709551615", "", "", ""},
      {"--seed=18446744073709551616", records, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // Without --force synth does not replace an existing OUT, and a file left by the previous case
    // would also spoil the check that a refused run creates none. On the first pass there is
    // nothing to remove, so the result is ignored.
    std::remove(out.c_str());
    std::vector<std::string> args = {"synth", "--records=10000", "--end=1797836430"};
    // After the test's own: the last one wins.
    for (size_t at = 0; at != std::string::npos;) {
      // Splits the option at its blanks. For "--end=4294967295 --days=49000" the blank is at 16:
      // the first piece is characters 0 to 15 and the next starts at 17. There no blank is left,
      // so npos as the length takes the rest, and npos in at ends the loop.
      const size_t blank = c.option.find(' ', at);
      args.push_back(c.option.substr(at, blank == std::string::npos ? blank : blank - at));
      at = blank == std::string::npos ? blank : blank + 1;
    }
    args.push_back(out);
    CommandResult r = krelLog(args);
    EXPECT_EQ(r.out, "");
    if (!c.refusal.empty()) {
      // "--nodes=0" gives "--nodes" and "0", from which the expected message is built.
      const std::string name = c.option.substr(0, c.option.find('='));
      const std::string value = c.option.substr(c.option.find('=') + 1);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "krel-log synth: " + name + " needs a number " + c.refusal + ", not '" +
                           value + "'" + tryHelp("synth "));
      EXPECT_FALSE(fileExists(out));
      continue;
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    ASSERT_TRUE(fileExists(out));
    // An empty first skips the dump altogether, so last is checked only in cases that fill in
    // both.
    if (c.first.empty()) continue;
    CommandResult dump = krelLog({"dump", out});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const std::string& text = dump.out;
    // The text ends in a newline, so the search starts one character before it and finds the end
    // of the line above: in "ab\ncd\n" it starts at 4, finds 2 and gives 3. With a single line
    // rfind gives npos, and adding 1 wraps to 0, the start of the text.
    const size_t lastStart = text.rfind('\n', text.size() - 2) + 1;
    // Both checks compare prefixes only, as the exact second depends on synth's pseudo-random
    // figures; a failure prints the one line concerned and not all 10000.
    EXPECT_EQ(text.rfind(c.first, 0), 0u) << text.substr(0, text.find('\n'));
    EXPECT_EQ(text.compare(lastStart, c.last.size(), c.last), 0) << text.substr(lastStart);
  }
}
