// The report of a fuzz target that writes one through writeReport: a
// regular file in a private folder of its own, so that the report opener,
// which takes nothing but a regular file, always lets the target through
// to the template engine.
#pragma once

#include <string>

// One per process. The folder is made once (mkdtemp under TMPDIR, else
// /tmp) and removed with what it holds when the process exits normally; a
// target that crashed leaves it behind.
class ReportFolder {
 public:
  ReportFolder();
  ReportFolder(const ReportFolder&) = delete;
  ReportFolder& operator=(const ReportFolder&) = delete;

  // The report's path in the folder; the file need not exist.
  const std::string& reportPath() const { return reportPath_; }
  // Removes everything in the folder, so that the next report starts anew.
  void empty();
  // Aborts (fuzzCheck) unless the folder holds nothing but, at most, the
  // report as a regular file: a closed report leaves no other file behind.
  void checkOnlyReport() const;

 private:
  std::string folder_;
  std::string reportPath_;
};
