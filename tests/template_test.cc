/*
 * Checks how a template is turned into a report: tags expanded, line ends normalised, long lines
 * split, errors worded and files opened or closed. Most cases go through the fixture, which writes
 * a template to a temporary folder, runs writeReport and then closeReport, and compares the result
 * code, the report file and what was printed. The last case works one level lower: it feeds single
 * lines to expandLine on a fresh run, calls the tag's handler directly on another such run, and
 * expects the same outcome from both. The close has to come before the report is read back, and
 * stdout stays captured until after it, since closing can itself print an error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report/graphs.h"
#include "report/loops.h"
#include "report/template.h"
#include "report/template_line.h"
#include "run/run_state.h"
#include "support/template_lines.h"
#include "support/test_support.h"
#include "support/test_run.h"

namespace {

using enum ReportStatus;  // the cases' results, unqualified

// What one expansion left behind: the status of writeReport, the bytes of the report file, and the
// text printed by writing and closing together.
struct ReportResult {
  ReportStatus result = ReportStatus::kWritten;
  std::string report;
  std::string out;
};

std::string repeat(char c, size_t times) { return std::string(times, c); }

// One row of a table for expectCases. The name is only used to label a failure; out is compared as
// a whole, so an empty string demands that nothing is printed.
struct TemplateCase {
  const char* name;
  std::string templ;
  std::string report;
  std::string out;
  ReportStatus result;
};

class TemplateTest : public testing::Test {
 protected:
  void SetUp() override {
    // Two distinct counts, so that swapped tags show: #TotalDials# gives 152, #TotalAnswers# 37,
    // and their difference in an expression 115.
    run.counts.dialCount = 152;
    run.counts.answerCount = 37;
    run.settings.templatePath = dir.file("report.tpl");
    run.settings.statPath = dir.file("report.txt");
  }

  // Writes the template, runs writeReport and closeReport, and reads back
  // the report and everything printed.
  ReportResult expand(const std::string& templ) {
    // templatePath is dereferenced without a test, so a case that clears it must set it again
    // before calling expand.
    writeFile(*run.settings.templatePath, templ);
    ReportResult r;
    testing::internal::CaptureStdout();
    r.result = writeReport(run.report);
    // Closed while stdout is still captured, because a failed write may only be reported here, and
    // before readFile, so that buffered text has reached the file.
    closeReport(run.report);
    r.out = testing::internal::GetCapturedStdout();
    r.report = readFile(dir.file("report.txt"));
    return r;
  }

  // The rows share the fixture's run, so a row also shows that the ones before it, failing ones
  // included, left nothing that disturbs the next expansion. The checks are EXPECTs, so a mismatch
  // does not stop the remaining rows.
  void expectCases(const std::vector<TemplateCase>& cases) {
    for (const TemplateCase& c : cases) {
      SCOPED_TRACE(c.name);
      ReportResult r = expand(c.templ);
      EXPECT_EQ(r.result, c.result);
      EXPECT_EQ(r.report, c.report);
      EXPECT_EQ(r.out, c.out);
    }
  }

  // Declared before run, so it is destroyed after it: the folder object outlives the run whose
  // paths point into it.
  TempDir dir;
  TestRun run;
};

TEST_F(TemplateTest, ExpandsLiteralTextAndTags) {
  // Width 6 pads 152 to three blanks and the digits, and an empty name counts as the value 0. The
  // NUL case passes its length, 15, because a string built from the bare literal would stop at the
  // embedded NUL; the count takes in the literal's own terminator, which follows the last LF as an
  // unfinished line and adds nothing to the report.
  expectCases({
      {"value tags with arguments",
       "Dials: #TotalDials,Int,6#  Answers: #TotalAnswers#\n",
       "Dials:    152  Answers: 37\n", "", kWritten},
      {"lines without tags, trailing blanks removed",
       "plain text  \t\nsecond\r\n\n",
       "plain text\nsecond\n\n", "", kWritten},
      {"percent signs are copied", "100% #TotalDials#%s%d\n", "100% 152%s%d\n", "", kWritten},
      {"tags at start and end", "#TotalDials#x#TotalAnswers#\n", "152x37\n", "", kWritten},
      {"adjacent tags", "#TotalDials##TotalAnswers#\n", "15237\n", "", kWritten},
      {"empty first argument is the default format", "#TotalDials,#\n", "152\n", "", kWritten},
      {"third comma stays in the second argument", "#TotalDials,Int,5,6#|\n",
       "  152|\n", "", kWritten},
      {"empty tag and empty name", "##|#,Int#|#,Int,3#\n", "0|0|  0\n", "", kWritten},
      {"empty template", "", "", "", kWritten},
      {"last line without LF is not expanded", "a\nb #Bogus#", "a\n", "", kWritten},
      {"the same line with LF is", "a\nb #TotalDials#\n", "a\nb 152\n", "", kWritten},
      {"a NUL byte ends the line", std::string("ab\0cd #x\nnext\n", 15), "ab\nnext\n", "", kWritten},
  });
}

TEST_F(TemplateTest, FailingLineEndsTheReport) {
  // Text in front of the failing tag is already in the report and stays there without a line end,
  // while the rest of that line and all later lines are missing. Thus "three #Bogus# rest" leaves
  // "three ". Line numbers in the messages start at 1.
  expectCases({
      {"no closing #", "abc #TotalDials\nnext\n", "abc ",
       "\nERROR: No matched brace in template at line 1\n", kLineFailed},
      {"failure on line 3", "one\ntwo #TotalDials#\nthree #Bogus# rest\nfour\n",
       "one\ntwo 152\nthree ", "\nERROR: Invalid keyword 'Bogus' in template at line 3\n", kLineFailed},
      {"blank after the opening #", "# TotalDials#\n", "", " at line 1\n", kLineFailed},
      {"unmatched parenthesis", "x\ny #5)#\n", "x\ny ", " at line 2\n", kLineFailed},
      {"empty width", "#TotalDials,,#\n", "", " at line 1\n", kLineFailed},
      {"unknown modifier", "a #TotalDials,Hours# b\n", "a ",
       "Unknown type modifier 'Hours' at line 1\n", kLineFailed},
      {"a name that only begins like a tag keyword", "#Scal#\n", "",
       "\nERROR: Invalid keyword 'Scal' in template at line 1\n", kLineFailed},
  });
}

TEST_F(TemplateTest, CrLfAndLfGiveTheSameReport) {
  // The last line has 1021 characters because CR and LF bring it to 1023 bytes, the most one read
  // takes; one more character would split the CR LF form but not the LF form.
  const std::string lines[] = {"Dials: #TotalDials,Int,6#  Answers: #TotalAnswers#", "",
                               "  indented #TotalDials-TotalAnswers# \t", repeat('a', 1021)};
  std::string lf, crlf, expected;
  for (const std::string& line : lines) {
    lf += line + "\n";
    crlf += line + "\r\n";
  }
  // The blanks in front of "indented" survive, those at the end go, and 152 - 37 gives 115.
  expected = "Dials:    152  Answers: 37\n\n  indented 115\n" + repeat('a', 1021) + "\n";
  ReportResult fromLf = expand(lf);
  ReportResult fromCrLf = expand(crlf);
  EXPECT_EQ(fromLf.report, expected);
  EXPECT_EQ(fromCrLf.report, expected);
  // Joined so that one check covers both: the sum is empty only if neither run printed anything.
  EXPECT_EQ(fromLf.out + fromCrLf.out, "");
}

TEST_F(TemplateTest, ReadsAtMost1023BytesPerLine) {
  const std::string a1020 = repeat('a', 1020);
  expectCases({
      {"1021 characters with CR LF fit", repeat('a', 1021) + "\r\n",
       repeat('a', 1021) + "\n", "", kWritten},
      {"1022 characters with LF fit", repeat('a', 1022) + "\n", repeat('a', 1022) + "\n", "", kWritten},
      {"1022 characters with CR LF leave the LF for a second line",
       repeat('a', 1022) + "\r\nb\n", repeat('a', 1022) + "\n\nb\n", "", kWritten},
      {"a longer line becomes two report lines", repeat('a', 1030) + "\n",
       repeat('a', 1023) + "\n" + repeat('a', 7) + "\n", "", kWritten},
      {"1023 bytes up to the end of the file are one full read", repeat('a', 1023),
       repeat('a', 1023) + "\n", "", kWritten},
      {"a tag cut by the limit fails", a1020 + "#TotalDials#\n", a1020,
       "\nERROR: No matched brace in template at line 1\n", kLineFailed},
      {"line numbers count reads", repeat('a', 1030) + "\n#Bogus#\n",
       repeat('a', 1023) + "\n" + repeat('a', 7) + "\n",
       "\nERROR: Invalid keyword 'Bogus' in template at line 3\n", kLineFailed},
      {"deeply nested value on one full line",
       "#" + repeat('(', 1011) + "7+1,Int,3#\n", "  8\n", "", kWritten},
  });
}

TEST_F(TemplateTest, OpenFailures) {
  writeFile(dir.file("report.txt"), "old contents\n");
  run.settings.templatePath = dir.file("missing.tpl");
  testing::internal::CaptureStdout();
  // The template is tried before the report file is opened for writing; in the other order the old
  // report would be emptied although there is nothing to replace it.
  EXPECT_EQ(writeReport(run.report), ReportStatus::kTemplateNotOpened);
  // Closing a report that was not opened must be harmless: it prints nothing beyond the one error
  // and leaves the stream null.
  closeReport(run.report);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nERROR: Can not open template file " + dir.file("missing.tpl") + "\n");
  EXPECT_EQ(readFile(dir.file("report.txt")), "old contents\n");
  EXPECT_EQ(run.report.out.stream, nullptr);

  writeFile(dir.file("report.tpl"), "x\n");
  run.settings.templatePath = dir.file("report.tpl");
  run.settings.statPath = dir.path();  // a folder cannot be opened as a file
  testing::internal::CaptureStdout();
  EXPECT_EQ(writeReport(run.report), ReportStatus::kStatFileNotOpened);
  closeReport(run.report);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nERROR: Can not open statfile " + dir.path() + "\n");
  EXPECT_EQ(run.report.out.stream, nullptr);
}

TEST_F(TemplateTest, WriteFailureIsReportedOnceWhenTheReportCloses) {
  std::string big;
  // 300 lines of 1001 bytes, 300300 in all, far more than stays in a buffer, so writing fails
  // before the close. The single line of 1001 bytes is also over the limit of 512.
  for (int i = 0; i < 300; ++i) big += repeat('x', 1000) + "\n";
  // A report that fails only when it is closed, and one that fails while
  // it is written.
  for (const std::string& templ : {repeat('x', 1000) + "\n", big}) {
    writeFile(dir.file("report.tpl"), templ);
    const std::string report = dir.file("report.txt");
    // Set in each round, because the round before released it.
    run.settings.statPath = report;
    testing::internal::CaptureStdout();
    {
      // The report does not fit, as on a full disk; the message does.
      FileSizeLimit full(512);
      // A write error does not change the status: writeReport still returns kWritten, and the
      // message at the close is the only sign of the failure.
      EXPECT_EQ(writeReport(run.report), ReportStatus::kWritten);
      // The settings may already be released when the report is closed.
      run.settings.statPath.reset();
      closeReport(run.report);
      // The second close must add nothing; the check below expects the message exactly once.
      closeReport(run.report);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nERROR: Can not write statfile " + report + "\n");
    EXPECT_EQ(run.report.out.stream, nullptr);
  }
}

// With 12 nodes the rest of the line is expanded as usual. With none it is dropped together with
// its line end, so the next line continues directly after "Nodes: ".
TEST_F(TemplateTest, IfNodesTakesOverTheRestOfItsLine) {
  run.counts.nodeCount = 12;
  EXPECT_EQ(expand("Nodes: #IfNodes#found #TotalLinks#\nend\n").report,
            "Nodes: found 12\nend\n");
  run.counts.nodeCount = 0;
  EXPECT_EQ(expand("Nodes: #IfNodes#found #TotalLinks#\nend\n").report, "Nodes: end\n");
}

// The report of one call on a fresh run, through the engine or directly.
struct Outcome {
  // Only kFailed sets this; the other TagResult values count alike, so the engine and a handler
  // may differ in which of them they return.
  bool failed = false;
  std::string report;
  std::string out;
  // Compares all three members, so one EXPECT_EQ covers status, report and printed text.
  bool operator==(const Outcome&) const = default;
};

// Fills a run with enough data for the graph and cycle tags to have something to show. Both runs
// of a comparison are built here, so a difference between them comes from the call alone.
void prepareRun(TestRun& run) {
  // Must come first: the loop below writes into nodeTable.
  allocateRunCounts(run.counts);
  run.settings.workWindow.span = WindowSpan::kWholeDay;
  run.settings.workWindow.start = {0, 0, 0};
  run.settings.workWindow.end = {0, 0, 0};
  run.counts.badLine = newBlankLine();
  const int32_t nets[] = {5020, 5030};
  for (int i = 0; i < 2; ++i) {
    NodeStats& node = run.counts.nodeTable[i];
    node.key = addressKey({2, static_cast<uint16_t>(nets[i]), static_cast<uint16_t>(10 + i), 0});
    node.line = newBlankLine();
    (*node.line)[i * 4] = kFullBlock;
    node.ins = 3 + i;
  }
  run.counts.nodeCount = 2;
  run.report.cycleCount = 1;
  run.counts.dialCount = 152;
}

// Runs one call on a newly prepared run, with the report going to memory instead of a file.
Outcome capture(const std::function<TagResult(TestRun&)>& call) {
  TestRun run;
  prepareRun(run);
  char* data = nullptr;
  size_t size = 0;
  run.report.out.stream = open_memstream(&data, &size);
  Outcome outcome;
  testing::internal::CaptureStdout();
  outcome.failed = call(run) == TagResult::kFailed;
  outcome.out = testing::internal::GetCapturedStdout();
  // Flushed while the stream is still open; data and size are only dependable once the stream has
  // been flushed or closed, so they are read after the fclose.
  flushReport(run.report);
  std::fclose(run.report.out.stream);
  // Cleared so that releaseRunState does not meet a stream that is already closed.
  run.report.out.stream = nullptr;
  outcome.report.assign(data, size);
  // The buffer of open_memstream belongs to the caller and outlives the stream, so it is freed
  // here, after the copy.
  std::free(data);
  releaseRunState(run);
  return outcome;
}

TEST_F(TemplateTest, TagNamesSelectTheirHandlerByPrefixWithoutCase) {
  using Call = std::function<TagResult(TestRun&, const LineRest&)>;
  // A template line paired with the handler call it should lead to. direct spells out the
  // arguments the engine is expected to pass.
  struct DispatchCase {
    std::string line;
    std::string remainder;  // what the handler receives, for those that take it
    Call direct;
    bool takesRemainder;
  };
  // Extra letters after a keyword are accepted, as in #Scales# or #LineXY#, and #timelineX# must
  // reach tagTimeLine, not tagLine. An argument that is absent is written as nullptr and one that
  // is present but empty as "", as in #TotalGraph# against #TotalGraph,#. Commas after the second
  // argument has begun belong to it: "Cap,tion" arrives whole.
  const std::vector<DispatchCase> cases = {
      {"#scale#", "",
       [](TestRun& r, const LineRest&) {
         tagScale(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#SCALE#", "",
       [](TestRun& r, const LineRest&) {
         tagScale(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#Scales#", "",
       [](TestRun& r, const LineRest&) {
         tagScale(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#timelineX,a,b#", "",
       [](TestRun& r, const LineRest&) {
         tagTimeLine(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#Line,1,2,3#", "",
       [](TestRun& r, const LineRest&) {
         tagLine(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#LineXY#", "",
       [](TestRun& r, const LineRest&) {
         tagLine(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#BusyGraph#", "",
       [](TestRun& r, const LineRest&) {
         tagBusyGraph(r.report, nullptr, nullptr);
         return TagResult::kWritten;
       },
       false},
      {"#busygraph,1234567,Cap,tion#", "",
       [](TestRun& r, const LineRest&) {
         tagBusyGraph(r.report, "1234567", "Cap,tion");
         return TagResult::kWritten;
       },
       false},
      {"#BusyGraph,,Caption#", "",
       [](TestRun& r, const LineRest&) {
         tagBusyGraph(r.report, "", "Caption");
         return TagResult::kWritten;
       },
       false},
      {"#NODEGRAPH#", "",
       [](TestRun& r, const LineRest&) {
         tagNodeGraph(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#BadGraphs#", "",
       [](TestRun& r, const LineRest&) {
         tagBadGraph(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#TotalGraph,2:*/*.*,All nodes,x#", "",
       [](TestRun& r, const LineRest&) {
         return tagTotalGraph(r.report, "2:*/*.*", "All nodes,x");
       },
       false},
      {"#TotalGraph,2:5030/*.*#", "",
       [](TestRun& r, const LineRest&) { return tagTotalGraph(r.report, "2:5030/*.*", nullptr); },
       false},
      {"#TotalGraph#", "",
       [](TestRun& r, const LineRest&) { return tagTotalGraph(r.report, nullptr, nullptr); },
       false},
      {"#TotalGraph,#", "",
       [](TestRun& r, const LineRest&) { return tagTotalGraph(r.report, "", nullptr); }, false},
      {"#NodeCycle,*:*/*.*,x#[#NodeIns,Int,3#]", "[#NodeIns,Int,3#]",
       [](TestRun& r, const LineRest& rest) { return tagNodeCycle(r.report, rest, "*:*/*.*"); },
       true},
      {"#nodecycle,2:5020/*.*#in #NodeIns#", "in #NodeIns#",
       [](TestRun& r, const LineRest& rest) { return tagNodeCycle(r.report, rest, "2:5020/*.*"); },
       true},
      {"#IfNodes#found #TotalLinks#", "found #TotalLinks#",
       [](TestRun& r, const LineRest& rest) { return tagIfNodes(r.report, rest); }, true},
      {"#IfCycleNodes#x", "x",
       [](TestRun& r, const LineRest& rest) { return tagIfCycleNodes(r.report, rest); }, true},
      {"#StartDate#", "", [](TestRun& r, const LineRest&) {
         tagStartDate(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#starttime#", "", [](TestRun& r, const LineRest&) {
         tagStartTime(r.report);
         return TagResult::kWritten;
       },
       false},
      {"#EndDates#", "", [](TestRun& r, const LineRest&) {
         tagEndDate(r.report);
         return TagResult::kWritten;
       }, false},
      {"#ENDTIME,1#", "", [](TestRun& r, const LineRest&) {
         tagEndTime(r.report);
         return TagResult::kWritten;
       }, false},
  };
  for (const DispatchCase& c : cases) {
    SCOPED_TRACE(c.line);
    Outcome viaEngine = capture([&](TestRun& r) {
      // expandLine gets a writable, NUL-terminated copy, so the table row itself stays unchanged
      // for the trace and the direct call.
      std::vector<char> line(c.line.begin(), c.line.end());
      line.push_back('\0');
      return expandLine(r.report, line.data());
    });
    Outcome direct = capture([&](TestRun& r) {
      // LineRest holds a bare pointer to this object, so it has to live until the handler has
      // returned. Handlers that ignore the rest get an empty compiled line.
      auto rest = std::make_unique<CompiledLine>();
      compileLine(c.remainder.c_str(), *rest);
      return c.direct(r, LineRest{rest.get(), 0});
    });
    // A handler that takes over the rest of the line also writes its line
    // end; the engine adds one after every other tag standing alone.
    if (!c.takesRemainder && !direct.failed) direct.report += "\n";
    EXPECT_EQ(viaEngine, direct);
    // Guards against a hollow match: two outcomes that are both empty would compare equal without
    // showing that any handler ran.
    EXPECT_NE(viaEngine.report + viaEngine.out, "");
  }
}

}  // namespace
