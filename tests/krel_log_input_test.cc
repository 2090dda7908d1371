// What krel-log dump, compose and repair do with inputs that are not
// regular files: a device is refused by name before it is opened, a FIFO
// is read once its writer comes (repair alone refuses it, without waiting),
// and a read that fails in mid-line is a read error, not a wrong line.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

namespace {

constexpr int kSeconds = 20;  // no command here may wait longer

const char* const kText =
    "2026-12-21 09:00:00 +0000 Answer 20\n"
    "2026-12-21 09:00:20 +0000 Incoming 600 2:5020/10.0 1200 3400 15000 52000 0 250000\n";

CommandResult krelLog(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {krelLogBinary()};
  argv.insert(argv.end(), args.begin(), args.end());
  StartedCommand command = startCommand(argv, {"TZ=UTC"});
  return finishCommand(command, kSeconds);
}

}  // namespace

// /dev/null stands for every device here: a fault that read /dev/zero
// would never end (dump's output, compose's memory).
TEST(KrelLogInput, ADeviceIsRefusedByName) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/null", dir.file("null").c_str()), 0);
  const std::string out = dir.file("out.log");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"dump", "/dev/null"}, "krel-log dump: will not read /dev/null: it is a character device\n"},
      {{"dump", dir.file("null")},
       "krel-log dump: will not read " + dir.file("null") + ": it is a character device\n"},
      {{"compose", "/dev/null", out},
       "krel-log compose: will not read /dev/null: it is a character device\n"},
      {{"compose", dir.file("null"), out},
       "krel-log compose: will not read " + dir.file("null") + ": it is a character device\n"},
      {{"repair", "/dev/zero"}, "krel-log repair: /dev/zero is not a regular file\n"},
      {{"repair", dir.file("null")},
       "krel-log repair: " + dir.file("null") + " is not a regular file\n"},
  };
  const auto before = folderSnapshot(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    CommandResult r = krelLog(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(folderSnapshot(dir.path()), before);
  }
}

// dump and compose open a FIFO and wait there until a writer opens it,
// then read it to its end as they read a pipe on standard input.
TEST(KrelLogInput, AFifoIsReadOnceItsWriterComes) {
  TempDir dir;
  composeLog(kText, dir.file("week.log"));
  writeFile(dir.file("week.txt"), kText);
  struct Case {
    const char* command;
    std::string feed;    // what the writer writes
    std::string out;     // dump's standard output; for compose, OUT's bytes
  };
  const Case cases[] = {
      {"dump", readFile(dir.file("week.log")), kText},
      {"compose", kText, readFile(dir.file("week.log"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> argv = {krelLogBinary(), c.command, fifo};
    const bool compose = std::string(c.command) == "compose";
    if (compose) argv.push_back(dir.file("out.log"));
    StartedCommand command = startCommand(argv, {"TZ=UTC"});
    // Still waiting for a writer a while later.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    siginfo_t ended{};
    EXPECT_EQ(waitid(P_PID, static_cast<id_t>(command.pid), &ended, WEXITED | WNOHANG | WNOWAIT), 0);
    EXPECT_EQ(ended.si_pid, 0) << "it did not wait for the writer";
    const int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(write(writer, c.feed.data(), c.feed.size()), static_cast<ssize_t>(c.feed.size()));
    close(writer);
    CommandResult r = finishCommand(command, kSeconds);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    if (compose) {
      EXPECT_EQ(r.out, "");
      EXPECT_TRUE(readFile(dir.file("out.log")) == c.out);
    } else {
      EXPECT_EQ(r.out, c.out);
    }
    std::remove(fifo.c_str());
    std::remove(dir.file("out.log").c_str());
  }
  // repair mends only a regular file: a FIFO is refused at once, with no
  // writer to wait for.
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  CommandResult r = krelLog({"repair", dir.file("fifo")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "krel-log repair: " + dir.file("fifo") + " is not a regular file\n");
}

// A read that fails after part of a line (here: standard input an empty
// non-blocking pipe whose writer stays, so the read gives EAGAIN) is
// reported as a read error; the cut line is no wrong line, and nothing is
// written.
TEST(KrelLogInput, ComposeReportsAReadErrorInMidLineAsOne) {
  TempDir dir;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFD, FD_CLOEXEC), 0);
  const std::string written = "2026-12-21 09:00:00 +0000 Answer 20\n2026-12-21 09:00:20 +0000 Inc";
  ASSERT_EQ(write(ends[1], written.data(), written.size()), static_cast<ssize_t>(written.size()));
  StartedCommand command = startCommand({"/bin/sh", "-c", "exec \"$0\" compose - \"$1\" <&" +
                                                              std::to_string(ends[0]),
                                         krelLogBinary(), dir.file("out.log")},
                                        {"TZ=UTC"});
  close(ends[0]);
  CommandResult r = finishCommand(command, kSeconds);
  close(ends[1]);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "krel-log compose: cannot read -\n");
  EXPECT_FALSE(fileExists(dir.file("out.log")));
}
