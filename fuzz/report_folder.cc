#include "report_folder.h"

#include <dirent.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"

namespace {

constexpr const char* kReportName = "report.txt";

// The folder to remove at exit; made once per process.
std::string folderToRemove;

// The names in `folder` other than "." and "..".
std::vector<std::string> entriesOf(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  fuzzCheck(dir != nullptr, "open the report folder");
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

void removeFolder() {
  if (folderToRemove.empty()) return;
  for (const std::string& name : entriesOf(folderToRemove)) {
    unlink((folderToRemove + "/" + name).c_str());
  }
  rmdir(folderToRemove.c_str());
  folderToRemove.clear();
}

}  // namespace

ReportFolder::ReportFolder() {
  // In memory where the machine has it: the report is synced before it is
  // put in place, and a sync there costs nothing, so the target runs at the
  // speed of the expansion rather than of the disk.
  struct stat shm;
  const char* tmp = std::getenv("TMPDIR");
  const bool inMemory =
      stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0;
  const char* base = inMemory ? "/dev/shm" : tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp";
  std::string pattern = std::string(base) + "/krel-fuzz-XXXXXX";
  // A template may ask for fields of up to 2^31 blanks: reports are held to
  // 16 MiB, past which a write fails as on a full disk (SIGXFSZ ignored),
  // so an input neither fills the machine's memory nor runs for minutes.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  fuzzCheck(getrlimit(RLIMIT_FSIZE, &limit) == 0, "getrlimit");
  limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, rlim_t{16} << 20);
  fuzzCheck(setrlimit(RLIMIT_FSIZE, &limit) == 0, "setrlimit for the report's size");
  fuzzCheck(mkdtemp(pattern.data()) != nullptr, "mkdtemp for the report folder");
  folder_ = pattern;
  reportPath_ = folder_ + "/" + kReportName;
  fuzzCheck(folderToRemove.empty(), "one report folder per process");
  folderToRemove = folder_;
  std::atexit(removeFolder);
}

void ReportFolder::empty() {
  for (const std::string& name : entriesOf(folder_)) {
    fuzzCheck(unlink((folder_ + "/" + name).c_str()) == 0, "empty the report folder");
  }
}

void ReportFolder::checkOnlyReport() const {
  for (const std::string& name : entriesOf(folder_)) {
    fuzzCheck(name == kReportName, "nothing but the report is left in its folder");
    struct stat info;
    fuzzCheck(lstat(reportPath_.c_str(), &info) == 0 && S_ISREG(info.st_mode),
              "the report is a regular file");
  }
}
