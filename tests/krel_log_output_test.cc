// What compose and synth write: only a new file, or with --force an existing
// regular file other than their input, always whole; never a folder,
// device, FIFO, socket or what a link to one of these points to.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

const char* const kText = "@1797836430 Mark\n@1797836431 Answer 30\n";

void makeSocket(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  close(fd);
}

// Runs compose (of in.txt) or synth with `extra` options to `out`.
CommandResult writeTo(const TempDir& dir, const std::string& command, const std::string& out,
                      const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv = {krelLogBinary(), command};
  argv.insert(argv.end(), extra.begin(), extra.end());
  if (command == "compose") {
    argv.push_back(dir.file("in.txt"));
  } else {
    for (const char* option : {"--records=50", "--end=1797836430"}) argv.push_back(option);
  }
  argv.push_back(out);
  return runCommand(argv, {"TZ=UTC"});
}

}  // namespace

TEST(KrelLogOutput, RefusesWhatIsNotItsOwnOutputAndChangesNothing) {
  struct Case {
    const char* name;
    void (*make)(const TempDir& dir);  // makes "out" in the folder
    std::string reason;
  };
  const Case cases[] = {
      {"an existing log", [](const TempDir& d) { writeFile(d.file("out"), "old log"); },
       "it exists (--force replaces it)"},
      {"a folder", [](const TempDir& d) { mkdir(d.file("out").c_str(), 0700); },
       "it is a directory"},
      {"a FIFO", [](const TempDir& d) { mkfifo(d.file("out").c_str(), 0600); }, "it is a FIFO"},
      {"a socket", [](const TempDir& d) { makeSocket(d.file("out")); }, "it is a socket"},
      {"a link to a device", [](const TempDir& d) { symlink("/dev/full", d.file("out").c_str()); },
       "it is a symbolic link to a character device"},
      {"a link to a FIFO",
       [](const TempDir& d) {
         mkfifo(d.file("fifo").c_str(), 0600);
         symlink("fifo", d.file("out").c_str());
       },
       "it is a symbolic link to a FIFO"},
      {"a link to a folder",
       [](const TempDir& d) {
         mkdir(d.file("folder").c_str(), 0700);
         symlink("folder", d.file("out").c_str());
       },
       "it is a symbolic link to a directory"},
      {"a link to nothing", [](const TempDir& d) { symlink("absent", d.file("out").c_str()); },
       "it is a symbolic link to nothing"},
  };
  for (const char* command : {"compose", "synth"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command) + ": " + c.name);
      TempDir dir;
      writeFile(dir.file("in.txt"), kText);
      c.make(dir);
      const auto before = folderSnapshot(dir.path());
      const std::string out = dir.file("out");
      // --force replaces only an existing regular file.
      for (const std::vector<std::string>& extra :
           {std::vector<std::string>{}, std::vector<std::string>{"--force"}}) {
        if (!extra.empty() && c.reason.rfind("it exists", 0) == 0) continue;
        CommandResult r = writeTo(dir, command, out, extra);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "krel-log " + std::string(command) + ": will not write " + out + ": " +
                             c.reason + "\n");
        EXPECT_EQ(folderSnapshot(dir.path()), before);
      }
    }
  }
  // A device itself, outside the test's folder.
  CommandResult r = runCommand({krelLogBinary(), "synth", "--force", "--records=5", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "krel-log synth: will not write /dev/full: it is a character device\n");
}

TEST(KrelLogOutput, NeverWritesOverItsInput) {
  TempDir dir;
  writeFile(dir.file("in.txt"), kText);
  ASSERT_EQ(symlink("in.txt", dir.file("link").c_str()), 0);
  ASSERT_EQ(link(dir.file("in.txt").c_str(), dir.file("hard").c_str()), 0);
  const auto before = folderSnapshot(dir.path());
  for (const std::string& out :
       {dir.file("in.txt"), dir.path() + "/./in.txt", dir.file("link"), dir.file("hard")}) {
    SCOPED_TRACE(out);
    CommandResult r = writeTo(dir, "compose", out, {"--force"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "krel-log compose: will not write " + out + ": it is the input " +
                         dir.file("in.txt") + "\n");
    EXPECT_EQ(folderSnapshot(dir.path()), before);
  }
}

TEST(KrelLogOutput, ForceReplacesARegularFileWhole) {
  TempDir dir;
  writeFile(dir.file("in.txt"), kText);
  ASSERT_EQ(writeTo(dir, "compose", dir.file("fresh.log")).status, 0);
  const std::string composed = readFile(dir.file("fresh.log"));
  ASSERT_EQ(composed.size(), 14u);

  // The replaced file keeps its permission bits; a link stays a link and
  // its target gets the new bytes.
  writeFile(dir.file("old.log"), "old log");
  ASSERT_EQ(chmod(dir.file("old.log").c_str(), 0640), 0);
  ASSERT_EQ(symlink("old.log", dir.file("link").c_str()), 0);
  for (const char* out : {"old.log", "link"}) {
    SCOPED_TRACE(out);
    CommandResult r = writeTo(dir, "compose", dir.file(out), {"--force"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(readFile(dir.file("old.log")) == composed);
    struct stat info;
    ASSERT_EQ(lstat(dir.file("link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(dir.file("old.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    writeFile(dir.file("old.log"), "old log");
  }

  // A run that fails while writing (here: a file-size limit of one block,
  // with SIGXFSZ ignored, as on a full disk) leaves the old file and no
  // temporary file behind.
  const auto before = folderSnapshot(dir.path());
  CommandResult r = runCommand(
      {"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" synth --force --records=5000 \"$1\"",
       krelLogBinary(), dir.file("old.log")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("krel-log synth: cannot write " + dir.file("old.log") + ": ", 0), 0u)
      << r.err;
  EXPECT_EQ(folderSnapshot(dir.path()), before);
}

// OUT's other hard links keep the old file: the new one is renamed in
// under OUT's name alone.
TEST(KrelLogOutput, AReplacedFilesOtherHardLinksKeepTheOldBytes) {
  TempDir dir;
  writeFile(dir.file("in.txt"), kText);
  writeFile(dir.file("old.log"), "old log");
  ASSERT_EQ(link(dir.file("old.log").c_str(), dir.file("other.log").c_str()), 0);
  CommandResult r = writeTo(dir, "compose", dir.file("old.log"), {"--force"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readFile(dir.file("other.log")), "old log");
  EXPECT_EQ(readFile(dir.file("old.log")).size(), 14u);
  struct stat info;
  ASSERT_EQ(stat(dir.file("old.log").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);
}
