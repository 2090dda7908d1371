#include "app/statfile_check.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "run/message_texts.h"
#include "run/messages.h"

namespace {

// True when `path` names an existing file that is `target` itself.
bool isSameFile(const std::string& path, const struct stat& target) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && info.st_dev == target.st_dev &&
         info.st_ino == target.st_ino;
}

}  // namespace

bool checkStatFile(const RunSettings& settings, MessageSink& messages, const char* configPath) {
  const std::string statPath = settings.statPath.value_or("");
  struct stat target;
  // A report that does not exist yet is created; it cannot be an input.
  if (stat(statPath.c_str(), &target) != 0) return true;
  const struct {
    std::string path;
    const char* name;
  } inputs[] = {
      {settings.logPath.value_or(""), "LOGFILE"},
      {settings.templatePath.value_or(""), "TEMPLATE"},
      {configPath, "the config file"},
  };
  for (const auto& input : inputs) {
    if (isSameFile(input.path, target)) {
      printMessage(messages, message::kStatFileIsInput, statPath.c_str(),
                   input.name);
      return false;
    }
  }
  return true;
}
