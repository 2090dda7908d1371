// krel-log html against krel-log export of the same run: the page, read by
// Python's html.parser (tests/support/check_html.py), holds the figures of
// the JSON, refers to nothing outside itself, and tidy finds no error in
// it. Then the title and the messages as text, a failing run, and the
// files html refuses to write over.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char* const kNow = "2026-12-22 12:00:00";

std::vector<std::string> zoneEnv(const std::string& tz) {
  return {tz.empty() ? std::string("TZ") : "TZ=" + tz};
}

// Under a clock frozen at kNow, so that two runs make the same page.
CommandResult runTool(const std::string& command, const std::vector<std::string>& args,
                      const std::string& tz = "UTC") {
  std::vector<std::string> program = {krelLogBinary(), command};
  program.insert(program.end(), args.begin(), args.end());
  return runUnderFaketime({"-f", kNow}, program, zoneEnv(tz));
}

CommandResult python(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3"};
  argv.insert(argv.end(), args.begin(), args.end());
  return runCommand(argv);
}

// tidy's findings on the page: empty when it is valid HTML5 without a
// warning.
std::string tidyFindings(const std::string& page) {
  CommandResult tidy = runCommand({"/usr/bin/tidy", "-q", "-e", "--gnu-emacs", "yes", page});
  EXPECT_NE(tidy.status, -1) << "tidy is not installed (scripts/test installs it)";
  return tidy.err + tidy.out;
}

// The station's log composed from tests/fixtures/NAME, in the zone the
// page's tests run in.
void composeFixture(const std::string& name, const StationFiles& station) {
  composeLog(readFile(sourceDir() + "/tests/fixtures/" + name), station.log, "Europe/Berlin");
}

// The page and the JSON of one run, compared; the page is left in the
// station's folder as page.html.
void compareWithExport(StationFiles& station, const std::string& tz) {
  const std::string page = station.dir.file("page.html");
  const std::string json = station.dir.file("figures.json");
  CommandResult html = runTool("html", {"--force", "--output", page, station.config}, tz);
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out, "");
  CommandResult exported = runTool("export", {"--force", "--output", json, station.config}, tz);
  ASSERT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(html.err, exported.err);
  CommandResult checked = python({sourceDir() + "/tests/support/check_html.py", "page", page, json});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  EXPECT_EQ(tidyFindings(page), "");
}

}  // namespace

TEST(HtmlE2e, WeekFixtureHoldsTheFiguresOfExport) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeFixture("week.log.txt", station);
  compareWithExport(station, "Europe/Berlin");
  // Standard output is the page itself, and the same page.
  CommandResult html = runTool("html", {station.config}, "Europe/Berlin");
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_EQ(html.out, readFile(station.dir.file("page.html")));
}

// Sessions of 4 GB: the page's figures and the sums it shows are exact,
// and none is negative (the checker works them out from the JSON).
TEST(HtmlE2e, TrafficPast2To32IsExact) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeFixture("gigabytes.log.txt", station);
  compareWithExport(station, "Europe/Berlin");
  const std::string page = readFile(station.dir.file("page.html"));
  // All received: mail, echo mail and files.
  EXPECT_NE(page.find("<th scope=\"row\">All</th><td data-value=\"15589934603\">15.6 GB</td>"),
            std::string::npos);
  EXPECT_EQ(page.find("data-value=\"-"), std::string::npos);
}

// Each size on the page rounded to its nearest tenth, so that what it
// shows adds up: received and sent echo mail and their total.
TEST(HtmlE2e, TheSizesShownAddUp) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeFixture("echo_sizes.log.txt", station);
  compareWithExport(station, "Europe/Berlin");
  const std::string page = readFile(station.dir.file("page.html"));
  EXPECT_NE(page.find("<th scope=\"row\">Echo mail</th><td data-value=\"2070663846\">2.1 GB</td>"
                      "<td data-value=\"2033567034\">2.0 GB</td>"
                      "<td data-value=\"4104230880\">4.1 GB</td>"),
            std::string::npos);
  // The one node has all the traffic.
  EXPECT_NE(page.find("<td>4.1 GB</td><td class=\"share\">"), std::string::npos);
  EXPECT_NE(page.find("</svg> 100.0%</td>"), std::string::npos);
}

// 10 nodes in three windows (the whole day, one with a half hour and five
// slots an hour, one across midnight with six), with TZ set and unset;
// 16,000 nodes in one.
TEST(HtmlE2e, SyntheticLogsHoldTheFiguresOfExport) {
  struct Case {
    int nodes;
    const char* window;
    const char* zone;
  };
  const Case cases[] = {{10, "CM", "Europe/Berlin"}, {10, "08:30-17:30", ""},
                        {10, "22:00-06:00", "Europe/Berlin"}, {16000, "07:00-23:00", "Europe/Berlin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nodes) + " nodes, " + c.window + ", TZ " +
                 (*c.zone != '\0' ? c.zone : "unset"));
    StationFiles station(std::string("STARTDAY 8\nENDDAY 0\nCRASH 300\nWORKTIME ") + c.window +
                         "\n");
    CommandResult synth = runCommand(
        {krelLogBinary(), "synth", "--records", c.nodes > 10 ? "150000" : "20000", "--nodes",
         std::to_string(c.nodes), "--days", "7", "--end",
         std::to_string(utc(2026, 12, 22, 10, 0)), "--seed", "7", station.log});
    ASSERT_EQ(synth.status, 0) << synth.err;
    compareWithExport(station, c.zone);
    if (c.nodes > 10) {
      RecordProperty("page_bytes_16000_nodes",
                     std::to_string(readFile(station.dir.file("page.html")).size()));
    }
  }
}

// No node and no day: a page of zeros, as valid as any.
TEST(HtmlE2e, APeriodWithoutSessionsIsAPageOfZeros) {
  StationFiles station("STARTDAY 1\nENDDAY 0\nWORKTIME 08:00-17:00\n");
  composeLog("2026-12-22 09:00:00 +0000 Dial 30\n", station.log);
  compareWithExport(station, "UTC");
  const std::string page = readFile(station.dir.file("page.html"));
  // One wording for no node, in each of the three sections that list them.
  size_t said = 0;
  for (size_t at = page.find("No node called or called in."); at != std::string::npos;
       at = page.find("No node called or called in.", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 3u);
  EXPECT_EQ(page.find("0 nodes"), std::string::npos);
}

// A period that no event falls in is said in words, in the header and in
// place of the charts, which would be empty; the tables stay.
TEST(HtmlE2e, AnEmptyPeriodIsSaidInWords) {
  StationFiles station("STARTDAY 1\nENDDAY 0\nWORKTIME 08:00-17:00\n");
  composeLog("2026-12-10 09:00:00 +0000 Dial 30\n", station.log);
  compareWithExport(station, "UTC");
  const std::string page = readFile(station.dir.file("page.html"));
  EXPECT_NE(page.find("</dl><p class=\"note\">No event of the log falls in the period.</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">No line activity in the period.</p>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"note\">No session in the period.</p>"), std::string::npos);
  EXPECT_EQ(page.find("id=\"series-chart\""), std::string::npos);
  EXPECT_EQ(page.find("id=\"days-chart\""), std::string::npos);
  EXPECT_NE(page.find("id=\"slot-table\""), std::string::npos);
}

// Each time of the header names the zone beside its offset: TZ as the run
// has it, without the ':' that may lead it.
TEST(HtmlE2e, TheTimesNameTheirZone) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  for (const char* zone : {"Europe/Berlin", ":Europe/Berlin"}) {
    SCOPED_TRACE(zone);
    CommandResult html = runTool("html", {station.config}, zone);
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_NE(html.out.find("<time datetime=\"2026-12-22T12:00:00+01:00\">2026-12-22 12:00</time> "
                            "(UTC+01:00, Europe/Berlin) by krel-log"),
              std::string::npos);
  }
}

// The title is text, whatever it holds: markup stands as its characters,
// and a byte that is no UTF-8 is taken as code page 437.
TEST(HtmlE2e, TheTitleIsEscapedText) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  const std::string page = station.dir.file("page.html");
  const std::string title = "<script>alert('x')</script> & \"Gr\xC3\xBC\xC3\x9F" "e\" \x9A\x01";
  CommandResult html = runTool("html", {"--title", title, "--output", page, station.config});
  ASSERT_EQ(html.status, 0) << html.err;
  const std::string script =
      "import sys\n"
      "sys.path.insert(0, sys.argv[1])\n"
      "import check_html\n"
      "t = check_html.parse(sys.argv[2])\n"
      "want = \"<script>alert('x')</script> & \\\"Gr\\u00fc\\u00dfe\\\" \\u00dc\\ufffd\"\n"
      "got = [t.root.find_all('title')[0].text(), t.root.find_all('h1')[0].text()]\n"
      "assert got == [want, want], got\n"
      "assert len([s for s in t.root.find_all('script') if 'type' not in s.attrs]) == 1\n";
  CommandResult checked = python({"-c", script, sourceDir() + "/tests/support", page});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(tidyFindings(page), "");
  // The default title.
  html = runTool("html", {station.config});
  EXPECT_NE(html.out.find("<title>Mail station statistics</title>"), std::string::npos);
}

// The node table takes 16,382 nodes; the sessions of further nodes print
// "Too many nodes...", on standard error and in a note that the header
// links to.
TEST(HtmlE2e, TheRunsMessagesStandInANote) {
  StationFiles station("STARTDAY 1\nENDDAY 0\nWORKTIME CM\n");
  std::string text;
  for (int i = 0; i < 16382 + 2; ++i) {
    text += "2026-12-22 09:00:00 +0000 Incoming 10 2:" + std::to_string(1 + i / 1000) + "/" +
            std::to_string(i % 1000) + ".0 1 1 1 1 1 1\n";
  }
  composeLog(text, station.log);
  compareWithExport(station, "UTC");
  const std::string page = readFile(station.dir.file("page.html"));
  EXPECT_NE(page.find("<a href=\"#messages\">The run printed messages</a>"), std::string::npos);
  EXPECT_NE(page.find("<li>ERROR: Too many nodes...</li>"), std::string::npos);
}

TEST(HtmlE2e, AFailedRunIsKrelsMessageAndNoPage) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  const std::string page = station.dir.file("page.html");
  CommandResult html = runTool("html", {"--output", page, station.config});
  EXPECT_EQ(html.status, 1);
  EXPECT_EQ(html.out, "");
  EXPECT_NE(html.err.find("ERROR: "), std::string::npos) << html.err;
  EXPECT_FALSE(fileExists(page));

  html = runTool("html", {});
  EXPECT_EQ(html.status, 2);
  EXPECT_EQ(html.out, "");
  EXPECT_NE(html.err.find("Try 'krel-log html --help'"), std::string::npos) << html.err;
}

// The page never replaces the configuration, the log, the template or the
// statfile, nor a page that is there, unless --force says so.
TEST(HtmlE2e, ThePageReplacesNoInputAndNoPageUnlessForced) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  writeFile(station.templ, "#TotalIns#\n");
  const std::string config = readFile(station.config);
  const std::string log = readFile(station.log);
  for (const std::string& input : {station.config, station.log, station.templ}) {
    CommandResult html = runTool("html", {"--force", "--output", input, station.config});
    EXPECT_EQ(html.status, 1) << input;
    EXPECT_NE(html.err.find("krel-log html: "), std::string::npos) << html.err;
  }
  EXPECT_EQ(readFile(station.config), config);
  EXPECT_EQ(readFile(station.log), log);
  EXPECT_EQ(readFile(station.templ), "#TotalIns#\n");
  // Refused before the log is read: a missing log is not reached.
  const std::string page = station.dir.file("page.html");
  writeFile(page, "last week's page\n");
  std::remove(station.log.c_str());
  CommandResult early = runTool("html", {"--output", page, station.config});
  EXPECT_EQ(early.status, 1);
  EXPECT_EQ(early.err,
            "krel-log html: will not write " + page + ": it exists (--force replaces it)\n");
  EXPECT_EQ(readFile(page), "last week's page\n");
}

// A C1 control or a noncharacter of the title stands as U+FFFD in the
// page's title and heading, byte for byte.
TEST(HtmlE2e, TheTitlesC1ControlsAndNoncharactersAreReplaced) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  const std::string title = "Station\xC2\x85" "2:5020/10 \xEF\xB7\x90\xEF\xBF\xBE\xF4\x8F\xBF\xBF.";
  const std::string shown = "Station\xEF\xBF\xBD" "2:5020/10 \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.";
  CommandResult html = runTool("html", {"--title", title, station.config});
  ASSERT_EQ(html.status, 0) << html.err;
  EXPECT_NE(html.out.find("<title>" + shown + "</title>"), std::string::npos);
  EXPECT_NE(html.out.find("<h1 dir=\"auto\">" + shown + "</h1>"), std::string::npos);
  EXPECT_EQ(html.out.find(title), std::string::npos);
}

// The title as the page shows it: an empty or blank one is the default, a
// long one is cut at 200 characters (UTF-8 sequences whole) and says so, and
// a bidirectional embedding, override or isolate stands as U+FFFD.
TEST(HtmlE2e, TheTitleIsCappedDefaultedAndIsolated) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  const std::string cut = "krel-log html: the title is cut to its first 200 characters\n";
  std::string umlauts;
  for (int i = 0; i < 300; ++i) umlauts += "\xC3\xBC";
  struct Case {
    std::string title;
    std::string shown;
    std::string err;
  };
  const Case cases[] = {
      {"", "Mail station statistics", ""},
      {" \t ", "Mail station statistics", ""},
      {std::string(100000, 'x'), std::string(200, 'x'), cut},
      {std::string(200, 'x'), std::string(200, 'x'), ""},
      {umlauts, umlauts.substr(0, 400), cut},
      {"\xE2\x80\xAE" "2:5020/10 \xE2\x81\xA6x\xE2\x81\xA9 \xE2\x80\x8F.",
       "\xEF\xBF\xBD" "2:5020/10 \xEF\xBF\xBDx\xEF\xBF\xBD \xE2\x80\x8F.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.substr(0, 20));
    CommandResult html = runTool("html", {"--title", c.title, station.config});
    ASSERT_EQ(html.status, 0) << html.err;
    EXPECT_EQ(html.err, c.err);
    EXPECT_NE(html.out.find("<title>" + c.shown + "</title>"), std::string::npos);
    EXPECT_NE(html.out.find("<h1 dir=\"auto\">" + c.shown + "</h1>"), std::string::npos);
  }
}

// Printed, the page leaves the list of all nodes out unless --print-all:
// the body's class says which.
TEST(HtmlE2e, PrintAllPutsTheListOfAllNodesInPrint) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  CommandResult plain = runTool("html", {station.config});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_NE(plain.out.find("</head>\n<body>"), std::string::npos);
  EXPECT_NE(plain.out.find("<p class=\"print-note\">The list of all nodes is left out of print "
                           "(krel-log html --print-all puts it in).</p>"),
            std::string::npos);
  CommandResult all = runTool("html", {"--print-all", station.config});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("</head>\n<body class=\"print-all\">"), std::string::npos);
  CommandResult help = runTool("html", {"--help"});
  EXPECT_NE(help.out.find("  --print-all"), std::string::npos) << help.out;
}

// The history database is an input of the page: never its output, even
// with --force; and a history that cannot be read is a message and no page,
// before the log is read.
TEST(HtmlE2e, TheHistoryIsAnInputAndAFailedReadLeavesNoPage) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\n");
  composeFixture("week.log.txt", station);
  const std::string db = station.dir.file("history.db");
  writeFile(db, "the station's history\n");
  CommandResult replaced =
      runTool("html", {"--history", db, "--force", "--output", db, station.config});
  EXPECT_EQ(replaced.status, 1);
  EXPECT_EQ(replaced.err, "krel-log html: will not write " + db + ": it is the input " + db + "\n");
  EXPECT_EQ(readFile(db), "the station's history\n");
  const std::string page = station.dir.file("page.html");
  writeFile(page, "last week's page\n");
  std::remove(station.log.c_str());
  for (const std::string& history : {db, station.dir.file("missing.db")}) {
    CommandResult html =
        runTool("html", {"--history", history, "--force", "--output", page, station.config});
    EXPECT_EQ(html.status, 1) << history;
    EXPECT_EQ(html.err.rfind("krel-log html: ", 0), 0u) << html.err;
    EXPECT_EQ(html.err.find(station.log), std::string::npos) << "the log was read: " << html.err;
    EXPECT_EQ(html.out, "");
    EXPECT_EQ(readFile(page), "last week's page\n");
  }
  EXPECT_EQ(folderSnapshot(station.dir.path()).count("missing.db"), 0u);
  CommandResult help = runTool("html", {"--help"});
  EXPECT_NE(help.out.find("  --history FILE "), std::string::npos) << help.out;
}

// Each node's row has the anchor of its address, and the data blocks hold
// each node's figures by window, adding up to export's node figures and,
// over the nodes, to export's days; the export block's pieces are export's.
TEST(HtmlE2e, NodeAnchorsAndDataBlocksHoldExportsFigures) {
  StationFiles station("STARTDAY 7\nENDDAY 0\nWORKTIME CM\nCRASH 300\n");
  composeFixture("week.log.txt", station);
  compareWithExport(station, "Europe/Berlin");
  const std::string csv = station.dir.file("figures.csv");
  CommandResult exported =
      runTool("export", {"--csv", "--force", "--output", csv, station.config}, "Europe/Berlin");
  ASSERT_EQ(exported.status, 0) << exported.err;
  CommandResult checked = python({"-c", R"py(
import json, re, sys
page = open(sys.argv[1], encoding="utf-8").read()
export = json.load(open(sys.argv[2], encoding="utf-8"))
csv = open(sys.argv[3], encoding="utf-8", newline="").read()
wrong = []
ids = ["node-%d-%d-%d-%d" % (n["zone"], n["net"], n["node"], n["point"]) for n in export["nodes"]]
rows = re.findall(r'<tr id="(node-[\d-]+)">', page)
if rows != ids: wrong.append("row ids %s, not %s" % (rows[:3], ids[:3]))
for link in re.findall(r'<th scope="row"><a href="#([^"]+)">', page):
    if link not in ids: wrong.append("busiest node link to %s" % link)
def block(name):
    m = re.search(r'<script type="application/json" id="%s">(.*?)</script>' % name, page, re.S)
    return json.loads(m.group(1)) if m else None
days = block("node-days")
if [d["date"] for d in export["days"]] != days["dates"]: wrong.append("dates %s" % days["dates"])
by_day = [[0, 0, 0, 0] for _ in days["dates"]]
for n, windows in zip(export["nodes"], days["nodes"]):
    want = [n["ins"], n["outs"], sum(n[k] for k in ("recv_mail", "recv_echo", "recv_files",
            "sent_mail", "sent_echo", "sent_files")), n["in_elapsed"] + n["out_elapsed"]]
    figures = windows[:len(windows) - len(windows) % 6]
    got = [sum(figures[i::6]) for i in range(1, 5)]
    if got != want: wrong.append("%s: %s, not %s" % (n["address"], got, want))
    if figures and not re.fullmatch(r"\d{4}-\d\d-\d\d \d\d:\d\d", windows[-1]):
        wrong.append("%s: last contact %r" % (n["address"], windows[-1]))
    for w in range(0, len(figures), 6):
        for i in range(4): by_day[figures[w]][i] += figures[w + 1 + i]
for d, got in zip(export["days"], by_day):
    want = [d["ins"], d["outs"], sum(d[k] for k in ("recv_mail", "recv_echo", "recv_files",
            "sent_mail", "sent_echo", "sent_files")), d["in_elapsed"] + d["out_elapsed"]]
    if got != want: wrong.append("day %s: %s, not %s" % (d["date"], got, want))
data = block("export-data")
text = open(sys.argv[2], encoding="utf-8").read()
if not text.startswith(data["json_head"]) or not text.endswith(data["json_tail"]):
    wrong.append("the JSON's head or tail is not export's")
lines = csv.split("\r\n")
if lines[0] != data["csv_header"] or not lines[1].endswith(data["csv_period"]):
    wrong.append("the CSV's header or period is not export's")
if len(data["csv_rows"]) != len(lines) - 2 or len(data["timelines"]) != len(ids):
    wrong.append("%d CSV rows and %d time lines" % (len(data["csv_rows"]), len(data["timelines"])))
print("\n".join(wrong))
sys.exit(1 if wrong else 0)
)py", station.dir.file("page.html"), station.dir.file("figures.json"), csv});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
}
