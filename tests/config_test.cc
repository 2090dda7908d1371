#include "config/config.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "support/test_run.h"

namespace {

struct ConfigResult {
  bool read = false;
  std::string out;
  std::unique_ptr<TestRun> run;
};

// Reads `content` as a configuration file and captures what it prints.
ConfigResult readConfigText(const std::string& content) {
  TempDir dir;
  std::string path = dir.file("krel.cfg");
  writeFile(path, content);
  ConfigResult result;
  result.run = std::make_unique<TestRun>();
  testing::internal::CaptureStdout();
  result.read = readConfig(result.run->settings, result.run->messages, path.c_str());
  result.out = testing::internal::GetCapturedStdout();
  return result;
}

// Every line, the last one too, needs its line feed, because an unterminated last line is ignored.
// The optional TZ and CRASH stay out.
const char* const kRequired =
    "LOGFILE /var/log/station.log\n"
    "STATFILE stat.txt\n"
    "TEMPLATE stat.tpl\n"
    "STARTDAY 7\n"
    "ENDDAY 1\n"
    "WORKTIME CM\n";

// ---------------------------------------------------------------- WORKTIME

struct WorkTimeCase {
  std::string lines;  // lines before and including WORKTIME
  WindowSpan span;
  int startHour, startMinute, startSecond;
  int endHour, endMinute, endSecond;
  // gridHours is the end hour minus the start hour, plus 24 if that is not positive, plus 1 if the
  // end has minutes: 08:00-17:30 gives 9 + 1 = 10, and 10:00-10:30 gives 24 + 1 = 25.
  int gridHours, slotsPerHour;
};

TEST(WorkTimeTest, ValidFormsSetWindowAndGrid) {
  constexpr WindowSpan kWholeDay = WindowSpan::kWholeDay, kHours = WindowSpan::kHours;
  const std::vector<WorkTimeCase> cases = {
      {"WORKTIME CM\n", kWholeDay, 0, 0, 0, 23, 59, 59, 24, 2},
      {"WORKTIME cm\n", kWholeDay, 0, 0, 0, 23, 59, 59, 24, 2},
      {"WORKTIME cM08:00-17:00 and more\n", kWholeDay, 0, 0, 0, 23, 59, 59, 24, 2},
      {"TZ 5\nWORKTIME Cmax\n", kWholeDay, 0, 0, 0, 23, 59, 59, 24, 2},
      {"TZ 0\nWORKTIME AX\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      {"TZ 0\nWORKTIME ax\n", kHours, 0, 30, 0, 23, 30, 0, 24, 2},
      {"TZ -3\nWORKTIME AX\n", kHours, 3, 0, 0, 2, 0, 0, 23, 2},
      {"TZ 0\nWORKTIME TAX\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      {"TZ 0\nWORKTIME tBq\n", kHours, 1, 0, 0, 16, 30, 0, 16, 3},
      {"TZ 2\nWORKTIME iR\n", kHours, 6, 30, 0, 15, 0, 0, 9, 6},
      {"TZ 24\nWORKTIME AX\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      {"TZ -24\nWORKTIME AX\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      // Without TZ before it, the letters are not shifted.
      {"WORKTIME AX\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      {"WORKTIME AX\nTZ 5\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      {"TZ -99\nWORKTIME AX\n", kHours, 0, 0, 0, 23, 0, 0, 23, 2},
      // Offsets beyond a day are reduced modulo 24.
      {"TZ 100\nWORKTIME AX\n", kHours, 20, 0, 0, 19, 0, 0, 23, 2},
      {"TZ 2147483647\nWORKTIME AX\n", kHours, 17, 0, 0, 16, 0, 0, 23, 2},
      {"TZ -2147483648\nWORKTIME AX\n", kHours, 8, 0, 0, 7, 0, 0, 23, 2},
      {"WORKTIME 08:00-17:30\n", kHours, 8, 0, 0, 17, 30, 0, 10, 5},
      {"WORKTIME 22:00-06:00\n", kHours, 22, 0, 0, 6, 0, 0, 8, 6},
      {"WORKTIME 10:00-10:30\n", kHours, 10, 0, 0, 10, 30, 0, 25, 2},
      {"WORKTIME 10:00-10:00\n", kHours, 10, 0, 0, 10, 0, 0, 24, 2},
      {"WORKTIME 00:00-23:59\n", kHours, 0, 0, 0, 23, 59, 0, 24, 2},
      {"WORKTIME 09:15-12:45\n", kHours, 9, 15, 0, 12, 45, 0, 4, 6},
      {"WORKTIME 08:00-20:00\n", kHours, 8, 0, 0, 20, 0, 0, 12, 4},
      {"WORKTIME 08:00-22:00\n", kHours, 8, 0, 0, 22, 0, 0, 14, 4},
      {"WORKTIME 05:00-20:00\n", kHours, 5, 0, 0, 20, 0, 0, 15, 3},
      {"WORKTIME 05:00-23:30\n", kHours, 5, 0, 0, 23, 30, 0, 19, 3},
      {"WORKTIME 04:00-23:30\n", kHours, 4, 0, 0, 23, 30, 0, 20, 2},
      {"WORKTIME 12:00-13:00\n", kHours, 12, 0, 0, 13, 0, 0, 1, 6},
      {"WORKTIME=08:00-17:30\n", kHours, 8, 0, 0, 17, 30, 0, 10, 5},
      {"WORKTIME\t 08:00-17:30 \t\n", kHours, 8, 0, 0, 17, 30, 0, 10, 5},
  };
  for (const WorkTimeCase& c : cases) {
    SCOPED_TRACE(c.lines);
    ConfigResult result = readConfigText(c.lines);
    ASSERT_TRUE(result.read);
    EXPECT_EQ(result.out, "");
    const WorkWindow& window = result.run->settings.workWindow;
    EXPECT_EQ(window.span, c.span);
    EXPECT_EQ(window.start.hour, c.startHour);
    EXPECT_EQ(window.start.minute, c.startMinute);
    EXPECT_EQ(window.start.second, c.startSecond);
    EXPECT_EQ(window.end.hour, c.endHour);
    EXPECT_EQ(window.end.minute, c.endMinute);
    EXPECT_EQ(window.end.second, c.endSecond);
    EXPECT_EQ(result.run->settings.timeGrid.gridHours, c.gridHours);
    EXPECT_EQ(result.run->settings.timeGrid.slotsPerHour, c.slotsPerHour);
  }
}

TEST(WorkTimeTest, InvalidValuesAreReportedAndLeaveTheWindowUnset) {
  struct InvalidCase {
    std::string line;
    std::string shown;  // the cleaned value in the message
  };
  const std::vector<InvalidCase> cases = {
      {"WORKTIME", ""},
      {"WORKTIME ;comment", ""},
      {"WORKTIME A", "A"},
      {"WORKTIME AY", "AY"},
      {"WORKTIME yA", "yA"},
      {"WORKTIME A1", "A1"},
      {"WORKTIME SAX", "SAX"},      // three letters without T
      {"WORKTIME TAY", "TAY"},
      {"WORKTIME TA!", "TA!"},
      {"WORKTIME TAXB", "TAXB"},
      {"WORKTIME C", "C"},
      {"WORKTIME 8:00-17:00", "8:00-17:00"},
      {"WORKTIME 08:00-17:0", "08:00-17:0"},
      {"WORKTIME 08:00-17:000", "08:00-17:000"},
      {"WORKTIME 08.00-17.00", "08.00-17.00"},
      {"WORKTIME 08:00 17:00", "08:00 17:00"},
      {"WORKTIME 08:00 - 17:00", "08:00 - 17:00"},
      {"WORKTIME = 08:00-17:00", "= 08:00-17:00"},
      {"WORKTIME 0a:00-17:00", "0a:00-17:00"},
      {"WORKTIME 24:00-06:00", "24:00-06:00"},
      {"WORKTIME 06:00-24:00", "06:00-24:00"},
      {"WORKTIME 99:99-99:99", "99:99-99:99"},
      {"WORKTIME 08:60-17:00", "08:60-17:00"},
      {"WORKTIME 08:00-17:60", "08:00-17:60"},
  };
  for (const InvalidCase& c : cases) {
    SCOPED_TRACE(c.line);
    ConfigResult result = readConfigText("; work window\n" + c.line + "\n");
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.out, "\nERROR: Invalid value '" + c.shown + "' at line 2\n");
    EXPECT_EQ(result.run->settings.workWindow.span, WindowSpan::kNotGiven);
  }
}

TEST(WorkTimeTest, SecondLineIsDuplicateEvenAfterAnInvalidFirstForm) {
  ConfigResult twice = readConfigText("WORKTIME CM\nWorkTime 08:00-17:00\n");
  EXPECT_FALSE(twice.read);
  EXPECT_EQ(twice.out, "\nERROR: Duplicate keyword 'WorkTime' at line 2\n");
  // The first window stays in place.
  EXPECT_EQ(twice.run->settings.workWindow.span, WindowSpan::kWholeDay);

  // The duplicate test comes before the value is looked at.
  ConfigResult bad = readConfigText("WORKTIME AX\nworktime nonsense\n");
  EXPECT_EQ(bad.out, "\nERROR: Duplicate keyword 'worktime' at line 2\n");
}

// ------------------------------------------------------------ number values

TEST(NumberValueTest, ValuesOfDigitsAndMinusSigns) {
  struct NumberCase {
    std::string value;
    int32_t expected;
  };
  const std::vector<NumberCase> cases = {
      {"5", 5},         {"5-3", 5},      {"--5", 0},
      {"-5-", -5},      {"", 0},         {"-", 0},
      {"007", 7},       {"-0", 0},       {"-99", -99},
      {"2147483647", INT32_MAX},         {"-2147483648", INT32_MIN},
      {"000000000000000000042", 42},     {"12-99999999999", 12},
      {"-1-2", -1},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.value);
    ConfigResult result = readConfigText("STARTDAY " + c.value + "\n");
    ASSERT_TRUE(result.read);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.run->settings.startDay, c.expected);
  }
}

TEST(NumberValueTest, OtherCharactersAndOutOfRangeValuesAreInvalid) {
  const std::vector<std::string> values = {
      "+5", "5 3", "5\t3", "x", "1e3", "0x10", "= 3", "2147483648", "-2147483649",
      "99999999999999999999999", "-99999999999999999999999",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    ConfigResult result = readConfigText("\nCRASH " + value + "\n");
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.out, "\nERROR: Invalid value '" + value + "' at line 2\n");
    EXPECT_EQ(result.run->settings.crashSeconds, notGiven);
  }
}

TEST(NumberValueTest, EachNumberKeywordFillsItsField) {
  ConfigResult result = readConfigText("crash 30\nTz -2\nStartDay 7\nendday=1\n");
  ASSERT_TRUE(result.read);
  const Settings& settings = result.run->settings;
  EXPECT_EQ(settings.crashSeconds, 30);
  EXPECT_EQ(settings.tzHours, -2);
  EXPECT_EQ(settings.startDay, 7);
  EXPECT_EQ(settings.endDay, 1);
}

TEST(NumberValueTest, NotGivenMarkAllowsTheKeywordAgain) {
  ConfigResult result = readConfigText("STARTDAY -99\nSTARTDAY 3\nCRASH -99\ncrash 5\n");
  ASSERT_TRUE(result.read);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.run->settings.startDay, 3);
  EXPECT_EQ(result.run->settings.crashSeconds, 5);
}

// ------------------------------------------------------------ line handling

TEST(ConfigLineTest, SeparatorAfterTheKeywordIsDropped) {
  struct SeparatorCase {
    std::string line;
    std::string logPath;
  };
  const std::vector<SeparatorCase> cases = {
      {"LOGFILE /var/log/a.log", "/var/log/a.log"},
      {"LOGFILE=/var/log/a.log", "/var/log/a.log"},
      {"LOGFILE = /var/log/a.log", "= /var/log/a.log"},
      {"LOGFILEx/var/log/a.log", "/var/log/a.log"},
      {"LOGFILES/x", "/x"},
      {"logfile\t\t c:\\fd\\log.bin \t", "c:\\fd\\log.bin"},
      {"  LogFile  a b  ", "a b"},
      {"LOGFILE", ""},
      {"LOGFILE;comment", ""},
      {"LOGFILE a;b", "a"},
      {"LOGFILE 50%s%n", "50%s%n"},
  };
  for (const SeparatorCase& c : cases) {
    SCOPED_TRACE(c.line);
    ConfigResult result = readConfigText(c.line + "\n");
    ASSERT_TRUE(result.read);
    ASSERT_TRUE(result.run->settings.logPath.has_value());
    EXPECT_EQ(*result.run->settings.logPath, c.logPath);
  }

  // A digit right after a number keyword is the separator too.
  ConfigResult digits = readConfigText("STARTDAY12\nENDDAY3\n");
  ASSERT_TRUE(digits.read);
  EXPECT_EQ(digits.run->settings.startDay, 2);
  EXPECT_EQ(digits.run->settings.endDay, 0);
}

TEST(ConfigLineTest, TextKeywordsFillTheirFields) {
  ConfigResult result = readConfigText(kRequired);
  ASSERT_TRUE(result.read);
  const Settings& settings = result.run->settings;
  EXPECT_EQ(settings.logPath, "/var/log/station.log");
  EXPECT_EQ(settings.statPath, "stat.txt");
  EXPECT_EQ(settings.templatePath, "stat.tpl");
  EXPECT_EQ(settings.crashSeconds, notGiven);
  EXPECT_EQ(settings.tzHours, notGiven);
}

TEST(ConfigLineTest, ErrorsNameTheLineCountingEveryRead) {
  struct ErrorCase {
    std::string content;
    std::string out;
  };
  const std::vector<ErrorCase> cases = {
      {"FOO bar baz\n", "\nERROR: Unknown keyword 'FOO' at line 1\n"},
      {"\n; comment\n \t \n\r\n;\nFOO\tbar baz\n",
       "\nERROR: Unknown keyword 'FOO\tbar' at line 6\n"},
      {"  Zone 2\n", "\nERROR: Unknown keyword 'Zone' at line 1\n"},
      {"= LOGFILE x\n", "\nERROR: Unknown keyword '=' at line 1\n"},
      {"LOGFILE a\nSTATFILE b\nlogFILE c\n", "\nERROR: Duplicate keyword 'logFILE' at line 3\n"},
      {"STATFILE b\r\nStatFile=b\r\n", "\nERROR: Duplicate keyword 'StatFile' at line 2\n"},
      {"TEMPLATE\nTEMPLATE\n", "\nERROR: Duplicate keyword 'TEMPLATE' at line 2\n"},
      {"STARTDAY 1\n\nstartday x\n", "\nERROR: Duplicate keyword 'startday' at line 3\n"},
      {"ENDDAY 0\nEndDay 0\n", "\nERROR: Duplicate keyword 'EndDay' at line 2\n"},
      {"TZ 0\ntz 0\n", "\nERROR: Duplicate keyword 'tz' at line 2\n"},
      {"CRASH 1\nCrashX 2\n", "\nERROR: Duplicate keyword 'Crash' at line 2\n"},
      {"STARTDAY =3\nFOO\n", "\nERROR: Invalid value '=3' at line 1\n"},
      {"ENDDAY 1 ; yesterday\nSTARTDAY + 1\n", "\nERROR: Invalid value '+ 1' at line 2\n"},
      // The first failure ends the reading.
      {"FOO\nBAR\n", "\nERROR: Unknown keyword 'FOO' at line 1\n"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.content);
    ConfigResult result = readConfigText(c.content);
    EXPECT_FALSE(result.read);
    EXPECT_EQ(result.out, c.out);
  }
}

TEST(ConfigLineTest, StopsAtTheFirstFailureKeepingEarlierValues) {
  ConfigResult result = readConfigText("LOGFILE a\nFOO\nSTATFILE b\n");
  EXPECT_FALSE(result.read);
  EXPECT_EQ(result.run->settings.logPath, "a");
  EXPECT_FALSE(result.run->settings.statPath.has_value());
}

// ------------------------------------------------------------ reading

TEST(ReadConfigTest, CrLfLinesReadLikeLfLines) {
  std::string crlf = "LOGFILE log.bin\r\nSTATFILE stat.txt \r\nTEMPLATE t.tpl;x\r\n"
                     "STARTDAY 7\r\nENDDAY 1\r\nWORKTIME 08:00-17:30\r\n";
  ConfigResult result = readConfigText(crlf);
  ASSERT_TRUE(result.read);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.run->settings.logPath, "log.bin");
  EXPECT_EQ(result.run->settings.statPath, "stat.txt");
  EXPECT_EQ(result.run->settings.templatePath, "t.tpl");
  EXPECT_EQ(result.run->settings.startDay, 7);
  EXPECT_EQ(result.run->settings.timeGrid.gridHours, 10);
}

TEST(ReadConfigTest, LastLineWithoutLineFeedIsIgnored) {
  ConfigResult result = readConfigText("LOGFILE a\nSTATFILE b");
  ASSERT_TRUE(result.read);
  EXPECT_EQ(result.run->settings.logPath, "a");
  EXPECT_FALSE(result.run->settings.statPath.has_value());

  // Even a wrong last line is not looked at.
  ConfigResult wrong = readConfigText("LOGFILE a\nFOO");
  EXPECT_TRUE(wrong.read);
  EXPECT_EQ(wrong.out, "");

  ConfigResult empty = readConfigText("");
  EXPECT_TRUE(empty.read);
  EXPECT_EQ(empty.out, "");
}

TEST(ReadConfigTest, LongLinesAreReadInPiecesOf1023Bytes) {
  // 1500 bytes: the second piece begins at byte 1023 with its own keyword.
  std::string first = "LOGFILE " + std::string(1015, 'p');
  ASSERT_EQ(first.size(), 1023u);
  std::string second = "STATFILE " + std::string(1500 - 1023 - 9, 'q');
  ConfigResult result = readConfigText(first + second + "\nFOO\n");
  EXPECT_FALSE(result.read);
  EXPECT_EQ(result.out, "\nERROR: Unknown keyword 'FOO' at line 3\n");
  EXPECT_EQ(result.run->settings.logPath, std::string(1015, 'p'));
  EXPECT_EQ(result.run->settings.statPath, std::string(1500 - 1023 - 9, 'q'));

  // A comment does not reach into the next piece.
  std::string comment = ";" + std::string(1022, 'c');
  ConfigResult cut = readConfigText(comment + "BOGUS word" + std::string(467, 'z') + "\n");
  EXPECT_EQ(cut.out, "\nERROR: Unknown keyword 'BOGUS' at line 2\n");

  // 1023 bytes and a line feed: the line feed alone is the next line.
  ConfigResult exact = readConfigText(first + "\nFOO\n");
  EXPECT_EQ(exact.out, "\nERROR: Unknown keyword 'FOO' at line 3\n");
}

TEST(ReadConfigTest, NulBytesEndTheLineRead) {
  std::string content = std::string("LOGFILE a\0b c\n", 14) + std::string("\0FOO\n", 5) +
                        std::string("STATFILE s\n");
  ConfigResult result = readConfigText(content);
  ASSERT_TRUE(result.read);
  EXPECT_EQ(result.run->settings.logPath, "a");
  EXPECT_EQ(result.run->settings.statPath, "s");

  std::string full(1023, '\0');
  ConfigResult zeros = readConfigText(full + full + "FOO\n");
  EXPECT_EQ(zeros.out, "\nERROR: Unknown keyword 'FOO' at line 3\n");
}

TEST(ReadConfigTest, MissingFileIsReportedWithItsPath) {
  TempDir dir;
  std::string path = dir.file("absent.cfg");
  TestRun run;
  testing::internal::CaptureStdout();
  const bool read = readConfig(run.settings, run.messages, path.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nERROR: Can not open config file " + path + "\n");
  EXPECT_FALSE(read);
}

// ------------------------------------------------------------ required keywords

TEST(RequiredKeywordsTest, ReportsTheFirstMissingInOrder) {
  struct RequiredCase {
    std::string content;
    const char* missing;  // nullptr when complete
  };
  const std::vector<RequiredCase> cases = {
      {kRequired, nullptr},
      {"", "LOGFILE"},
      {"WORKTIME CM\nENDDAY 1\nSTARTDAY 1\nTEMPLATE t\nSTATFILE s\n", "LOGFILE"},
      {"LOGFILE l\nWORKTIME CM\nENDDAY 1\nSTARTDAY 1\nTEMPLATE t\n", "STATFILE"},
      {"LOGFILE l\nSTATFILE s\nSTARTDAY 1\n", "TEMPLATE"},
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nENDDAY 1\n", "STARTDAY"},
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nSTARTDAY -99\nENDDAY 1\nWORKTIME CM\n", "STARTDAY"},
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nSTARTDAY 0\nWORKTIME CM\n", "ENDDAY"},
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nSTARTDAY 0\nENDDAY -99\n", "ENDDAY"},
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nSTARTDAY 0\nENDDAY 0\nTZ 2\nCRASH 9\n", "WORKTIME"},
      {"LOGFILE\nSTATFILE\nTEMPLATE\nSTARTDAY\nENDDAY\nWORKTIME CM\n", nullptr},
  };
  for (const RequiredCase& c : cases) {
    SCOPED_TRACE(c.content);
    ConfigResult result = readConfigText(c.content);
    ASSERT_TRUE(result.read);
    testing::internal::CaptureStdout();
    const bool complete = checkRequiredKeywords(result.run->settings, result.run->messages);
    std::string out = testing::internal::GetCapturedStdout();
    if (c.missing == nullptr) {
      EXPECT_TRUE(complete);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_FALSE(complete);
      EXPECT_EQ(out, std::string("\nERROR: Keyword '") + c.missing + "' not found in config file\n");
    }
  }
}

}  // namespace
