// The krel binary run end to end on configuration files: usage, the
// configuration messages with their line numbers, and the exit status.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/help.h"
#include "support/test_support.h"

namespace {

// A configuration with every required keyword, its paths inside `dir`.
std::string validConfig(const TempDir& dir, const std::string& eol = "\n") {
  return "; station statistics" + eol + "LOGFILE " + dir.file("station.log") + eol +
         "STATFILE " + dir.file("stat.txt") + eol + "TEMPLATE " + dir.file("stat.tpl") + eol +
         "STARTDAY 7" + eol + "ENDDAY 1" + eol + "TZ 0" + eol + "WORKTIME 08:00-17:30" + eol;
}

std::vector<std::string> folderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(DriverE2eTest, NoArgumentPrintsUsage) {
  CommandResult result = runKrel({});
  EXPECT_EQ(result.out, std::string(kBanner) + "\nUSAGE: Krel <config_file>\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 255);
}

TEST(DriverE2eTest, MissingConfigFileCreatesNothing) {
  TempDir dir;
  std::string path = dir.file("absent.cfg");
  CommandResult result = runKrel({path});
  EXPECT_EQ(result.out, std::string(kBanner) + "\nERROR: Can not open config file " + path + "\n");
  EXPECT_EQ(result.err, "krel: cannot open config file " + path + ": No such file or directory\n");
  EXPECT_EQ(result.status, 255);
  EXPECT_TRUE(folderEntries(dir.path()).empty());
}

TEST(DriverE2eTest, ConfigMessagesNameTheFailingLine) {
  struct MessageCase {
    std::string content;
    std::string message;
  };
  const std::vector<MessageCase> cases = {
      {"LOGFILE a\n\n; comment\n \t \n\r\nNodelist x.ndl\n",
       "\nERROR: Unknown keyword 'Nodelist' at line 6\n"},
      {"LOGFILE a\nSTATFILE b\nStatFile c\n", "\nERROR: Duplicate keyword 'StatFile' at line 3\n"},
      {"STARTDAY 1\r\nstartDAY 2\r\n", "\nERROR: Duplicate keyword 'startDAY' at line 2\n"},
      {"ENDDAY +1\n", "\nERROR: Invalid value '+1' at line 1\n"},
      {"TZ 0\nWORKTIME 8:00-17:00\n", "\nERROR: Invalid value '8:00-17:00' at line 2\n"},
      {"WORKTIME 24:00-06:00\n", "\nERROR: Invalid value '24:00-06:00' at line 1\n"},
      {"", "\nERROR: Keyword 'LOGFILE' not found in config file\n"},
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nWORKTIME CM\n",
       "\nERROR: Keyword 'STARTDAY' not found in config file\n"},
      // The last line has no line feed and is not read.
      {"LOGFILE l\nSTATFILE s\nTEMPLATE t\nSTARTDAY 1\nENDDAY 0\nWORKTIME CM",
       "\nERROR: Keyword 'WORKTIME' not found in config file\n"},
      // 1500 bytes: the piece after the first 1023 is line 2.
      {";" + std::string(1022, '-') + "Bogus value" + std::string(466, 'v') + "\nLOGFILE l\n",
       "\nERROR: Unknown keyword 'Bogus' at line 2\n"},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.content.substr(0, 80));
    TempDir dir;
    std::string path = dir.file("krel.cfg");
    writeFile(path, c.content);
    CommandResult result = runKrel({path});
    EXPECT_EQ(result.out, std::string(kBanner) + c.message);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 255);
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string>{"krel.cfg"});
  }
}

// With a valid configuration the run gets past the tables; a log that does
// not exist prints its message, writes no report and still ends with 0.
TEST(DriverE2eTest, MissingLogLeavesTheReportUnchanged) {
  for (const std::string eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol == "\n" ? "LF" : "CR LF");
    TempDir dir;
    std::string path = dir.file("krel.cfg");
    writeFile(path, validConfig(dir, eol));
    writeFile(dir.file("stat.tpl"), "Sessions #TotalIns#\n");
    writeFile(dir.file("stat.txt"), "last week's report\n");
    CommandResult result = runKrel({path});
    EXPECT_EQ(result.out,
              std::string(kBanner) + "\nERROR: Can not open file " + dir.file("station.log") + "\n");
    EXPECT_EQ(result.err, "krel: cannot open LOGFILE " + dir.file("station.log") +
                              ": No such file or directory\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFile(dir.file("stat.txt")), "last week's report\n");
  }
}

TEST(DriverE2eTest, SecondArgumentIsIgnored) {
  TempDir dir;
  std::string path = dir.file("krel.cfg");
  writeFile(path, "LOGFILE l\nFOO\n");
  CommandResult one = runKrel({path});
  CommandResult two = runKrel({path, dir.file("other.cfg")});
  EXPECT_EQ(two.out, std::string(kBanner) + "\nERROR: Unknown keyword 'FOO' at line 2\n");
  EXPECT_EQ(two.out, one.out);
  EXPECT_EQ(two.status, one.status);
  EXPECT_EQ(two.err, "");

  writeFile(path, validConfig(dir));
  CommandResult valid = runKrel({path, "--help"});
  EXPECT_EQ(valid.out,
            std::string(kBanner) + "\nERROR: Can not open file " + dir.file("station.log") + "\n");
  EXPECT_EQ(valid.status, 0);
  EXPECT_EQ(valid.err, "krel: cannot open LOGFILE " + dir.file("station.log") +
                           ": No such file or directory\n");
}

}  // namespace

// A configuration file whose reading fails (not its end): /proc/self/mem
// opens, but reading its first page gives EIO. Its own message, status 255,
// instead of a missing keyword.
TEST(DriverE2eTest, AConfigFileThatCannotBeReadIsAFailure) {
  CommandResult result = runKrel({"/proc/self/mem"});
  EXPECT_EQ(result.out, std::string(kBanner) + "\nERROR: Can not read config file /proc/self/mem\n");
  EXPECT_EQ(result.err, "krel: cannot read config file /proc/self/mem: Input/output error\n");
  EXPECT_EQ(result.status, 255);
}

// --help and --version, alone and with no file of that name, print the help
// or the version on standard output without the banner and exit 0; every
// other command line is the driver's as before.
TEST(DriverE2eTest, HelpAndVersion) {
  // The help is the driver's own text; what the man page and scripts rely
  // on is its first line and the options it names.
  const std::string help = kKrelHelp;
  EXPECT_TRUE(help.starts_with("Usage: krel CONFIG_FILE\n")) << help;
  EXPECT_NE(help.find("\n  --help     print this help and exit\n"), std::string::npos) << help;
  EXPECT_NE(help.find("\n  --version  print the version and exit\n"), std::string::npos) << help;
  struct Case {
    std::string args;       // shell words after krel
    bool fileNamedHelp;     // a file --help in the current folder
    std::string out;
    int status;
    std::string err = "";
  };
  const std::string banner = kBanner;
  const Case cases[] = {
      {"--help", false, help, 0},
      {"--version", false, "krel " KREL_VERSION "\n", 0},
      {"--help --version", false, banner + "\nERROR: Can not open config file --help\n", 255,
       "krel: cannot open config file --help: No such file or directory\n"},
      {"--HELP", false, banner + "\nERROR: Can not open config file --HELP\n", 255,
       "krel: cannot open config file --HELP: No such file or directory\n"},
      {"-h", false, banner + "\nERROR: Can not open config file -h\n", 255,
       "krel: cannot open config file -h: No such file or directory\n"},
      {"--help", true, banner + "\nERROR: Unknown keyword 'hello' at line 1\n", 255},
      {"", false, banner + "\nUSAGE: Krel <config_file>\n", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args + (c.fileNamedHelp ? " (a file --help exists)" : ""));
    TempDir dir;
    if (c.fileNamedHelp) writeFile(dir.file("--help"), "hello\n");
    const std::string script = "cd '" + dir.path() + "' && exec '" + krelBinary() + "' " + c.args;
    CommandResult result =
        runUnderFaketime({"2026-12-22 12:00:00"}, {"/bin/sh", "-c", script}, {"TZ=UTC"});
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

