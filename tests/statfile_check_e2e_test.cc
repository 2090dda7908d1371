// krel refuses a STATFILE that is one of the files it reads, however it is
// spelt or linked, and never opens one that is not a regular file; every
// file stays as it was, and a normal run beside them is unchanged.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "support/test_support.h"

namespace {

const char* const kSettings = "STARTDAY 7\nENDDAY 0\nWORKTIME CM\n";

struct Station {
  StationFiles files{kSettings};
  Station() {
    composeLog("2026-12-21 10:00:00 Incoming 600 2:5020/10 1 2 3 4 5 6\n", files.log);
    writeFile(files.templ, "Sessions #TotalIns#\n");
  }
  // The configuration with STATFILE `stat` (and the other paths as they are).
  void useStatFile(const std::string& stat) {
    writeFile(files.config, "LOGFILE " + files.log + "\nSTATFILE " + stat + "\nTEMPLATE " +
                                files.templ + "\n" + kSettings);
  }
};

}  // namespace

TEST(StatFileCheck, AnInputAsStatFileIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    // Makes the STATFILE path in the station's folder (a link, say) and
    // returns it with the keyword it clashes with.
    std::pair<std::string, std::string> (*make)(const StationFiles& f);
  };
  const Case cases[] = {
      {"the log, same spelling", [](const StationFiles& f) {
         return std::pair<std::string, std::string>{f.log, "LOGFILE"};
       }},
      {"the log, another spelling", [](const StationFiles& f) {
         return std::pair<std::string, std::string>{f.dir.path() + "/./station.log", "LOGFILE"};
       }},
      {"the log, a symlink", [](const StationFiles& f) {
         EXPECT_EQ(symlink(f.log.c_str(), f.dir.file("link").c_str()), 0);
         return std::pair<std::string, std::string>{f.dir.file("link"), "LOGFILE"};
       }},
      {"the log, a hard link", [](const StationFiles& f) {
         EXPECT_EQ(link(f.log.c_str(), f.dir.file("hard").c_str()), 0);
         return std::pair<std::string, std::string>{f.dir.file("hard"), "LOGFILE"};
       }},
      {"the template, same spelling", [](const StationFiles& f) {
         return std::pair<std::string, std::string>{f.templ, "TEMPLATE"};
       }},
      {"the template, a symlink", [](const StationFiles& f) {
         EXPECT_EQ(symlink("stat.tpl", f.dir.file("link").c_str()), 0);
         return std::pair<std::string, std::string>{f.dir.file("link"), "TEMPLATE"};
       }},
      {"the configuration, same spelling", [](const StationFiles& f) {
         return std::pair<std::string, std::string>{f.config, "the config file"};
       }},
      {"the configuration, a hard link", [](const StationFiles& f) {
         EXPECT_EQ(link(f.config.c_str(), f.dir.file("hard").c_str()), 0);
         return std::pair<std::string, std::string>{f.dir.file("hard"), "the config file"};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station station;
    auto [stat, keyword] = c.make(station.files);
    station.useStatFile(stat);
    const auto before = folderSnapshot(station.files.dir.path());
    CommandResult r = runKrel({station.files.config});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: STATFILE " + stat +
                         " is the same file as " + keyword + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(folderSnapshot(station.files.dir.path()), before);
  }
}

// What is not a regular file cannot be opened as the report: the run reads
// the log and ends as for any report that cannot be opened, says on
// standard error what STATFILE is, and nothing is written to it (a FIFO is
// not opened, so the run does not wait). No file has the empty name: an
// empty STATFILE is one that cannot be opened, and no temporary is made
// for it in the folder krel runs in.
TEST(StatFileCheck, AStatFileThatIsNoRegularFileCannotBeOpened) {
  struct Case {
    const char* name;
    std::string (*make)(const StationFiles& f);
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", [](const StationFiles& f) {
         EXPECT_EQ(mkdir(f.dir.file("folder").c_str(), 0700), 0);
         return f.dir.file("folder");
       }, "Is a directory"},
      {"a FIFO", [](const StationFiles& f) {
         EXPECT_EQ(mkfifo(f.dir.file("fifo").c_str(), 0600), 0);
         return f.dir.file("fifo");
       }, "it is a FIFO"},
      {"a symlink to a FIFO", [](const StationFiles& f) {
         EXPECT_EQ(mkfifo(f.dir.file("fifo").c_str(), 0600), 0);
         EXPECT_EQ(symlink("fifo", f.dir.file("link").c_str()), 0);
         return f.dir.file("link");
       }, "it is a FIFO"},
      {"a device", [](const StationFiles&) { return std::string("/dev/null"); },
       "it is a character device"},
      {"an empty path", [](const StationFiles&) { return std::string(); },
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Station station;
    const std::string stat = c.make(station.files);
    station.useStatFile(stat);
    const auto before = folderSnapshot(station.files.dir.path());
    // Run in the station's folder, where a temporary for an empty name
    // would be made.
    CommandResult r = runUnderFaketime(
        {"-f", "2026-12-22 12:00:00"},
        {"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" \"$2\"", station.files.dir.path(),
         krelBinary(), station.files.config},
        {"TZ=UTC"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not open statfile " + stat + "\n");
    // After the note that the one-day log holds few of the period's days.
    const std::string note = "krel: cannot open STATFILE " + stat + ": " + c.reason + "\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), note.size())), note) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(folderSnapshot(station.files.dir.path()), before);
  }
}

// Not even opened: a STATFILE that is not a regular file is refused from
// what stat says of it. A FIFO that has a reader shows it, since a writer's
// open would succeed there and its close hang the reader up; a device
// would be opened as silently (a tape rewound, a modem's line raised).
TEST(StatFileCheck, AFifoWithAReaderIsNeverOpened) {
  Station station;
  const std::string fifo = station.files.dir.file("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink("fifo", station.files.dir.file("link").c_str()), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // What the reader has seen of writers: POLLHUP once one came and went.
  auto hungUp = [reader] {
    pollfd end = {reader, POLLIN, 0};
    return poll(&end, 1, 0) == 1 && (end.revents & POLLHUP) != 0;
  };
  for (const std::string& stat : {fifo, station.files.dir.file("link")}) {
    SCOPED_TRACE(stat);
    station.useStatFile(stat);
    CommandResult r = runKrel({station.files.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kBanner) + "\nERROR: Can not open statfile " + stat + "\n");
    EXPECT_FALSE(hungUp()) << "krel opened the FIFO";
  }
  // The reader does see a writer that opens and closes.
  const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  close(writer);
  EXPECT_TRUE(hungUp());
  close(reader);
}

TEST(StatFileCheck, ANewOrOrdinaryStatFileIsWritten) {
  Station station;
  // A STATFILE that does not exist yet never clashes, nor does an old
  // report, nor a symlink to one.
  for (int run = 0; run < 2; ++run) {
    CommandResult r = runKrel({station.files.config});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(readFile(station.files.report), "Sessions 1\n");
  }
  ASSERT_EQ(symlink("stat.txt", station.files.dir.file("link").c_str()), 0);
  station.useStatFile(station.files.dir.file("link"));
  writeFile(station.files.report, "last week's report\n");
  CommandResult r = runKrel({station.files.config});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kBanner);
  EXPECT_EQ(readFile(station.files.report), "Sessions 1\n");
}
