// The one commit by rename of krel's report and krel-log's outputs: the
// target holds the old file or the whole new one, and no temporary stays.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include "run/file_commit.h"
#include "support/test_support.h"

namespace {

TEST(FileCommit, TheWholeFileTakesTheTargetsPlaceWithItsMode) {
  TempDir dir;
  const std::string target = dir.file("out.txt");
  writeFile(target, "old");
  PendingFile file;
  ASSERT_EQ(openPendingFile(target, ".XXXXXX", &file), PendingOpen::kOpened);
  ASSERT_EQ(file.temp.rfind(target + ".", 0), 0u) << file.temp;
  file.mode = 0640;
  std::fputs("new ", file.stream);
  EXPECT_EQ(readFile(target), "old");  // not before the commit
  std::fputs("and whole", file.stream);
  int error = -1;
  EXPECT_TRUE(commitPendingFile(&file, false, &error));
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_EQ(file.temp, "");
  EXPECT_EQ(folderSnapshot(dir.path()),
            (std::map<std::string, std::string>{{"out.txt", "new and whole"}}));
  struct stat info;
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Each way a write comes to nothing leaves the target as it was and the
// folder without a temporary.
TEST(FileCommit, AWriteThatFailsOrIsGivenUpLeavesTheTargetAsItWas) {
  enum class End { kWriterFailed, kDiscarded, kDiskFull };
  struct Case {
    const char* name;
    End end;
    int error;  // of a failed commit; 0 when the writer's own failure
  };
  const Case cases[] = {
      {"the writer says it failed", End::kWriterFailed, 0},
      {"the writer gives up", End::kDiscarded, 0},
      {"a write past the file-size limit", End::kDiskFull, EFBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string target = dir.file("out.txt");
    writeFile(target, "old");
    const auto before = folderSnapshot(dir.path());
    PendingFile file;
    ASSERT_EQ(openPendingFile(target, ".XXXXXX", &file), PendingOpen::kOpened);
    if (c.end == End::kDiscarded) {
      std::fputs("half", file.stream);
      discardPendingFile(&file);
    } else {
      int error = 0;
      if (c.end == End::kDiskFull) {
        FileSizeLimit limit(512);
        const std::string block(4096, 'x');
        std::fwrite(block.data(), 1, block.size(), file.stream);
        EXPECT_FALSE(commitPendingFile(&file, false, &error));
        EXPECT_EQ(error, c.error);
      } else {
        std::fputs("half", file.stream);
        EXPECT_FALSE(commitPendingFile(&file, true, &error));
      }
    }
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(file.temp, "");
    EXPECT_EQ(folderSnapshot(dir.path()), before);
  }
}

TEST(FileCommit, NoTemporaryWhereTheTargetsFolderIsNot) {
  TempDir dir;
  PendingFile file;
  EXPECT_EQ(openPendingFile(dir.file("none/out.txt"), ".XXXXXX", &file),
            PendingOpen::kNoTemporary);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(file.stream, nullptr);
  EXPECT_EQ(file.temp, "");
  EXPECT_TRUE(folderSnapshot(dir.path()).empty());
}

}  // namespace
