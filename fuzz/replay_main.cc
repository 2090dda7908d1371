// Runs every file of the given corpus folders (or files) through the fuzz
// target once, so that the checked-in corpora replay in the normal build
// with any compiler. The target's own output is silenced; the exit status
// is 0 when every input ran to its end.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> inputsOf(const char* argument) {
  std::vector<std::string> files;
  std::error_code error;
  if (std::filesystem::is_directory(argument, error)) {
    for (const auto& entry : std::filesystem::directory_iterator(argument, error)) {
      if (entry.is_regular_file(error)) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
  } else {
    files.emplace_back(argument);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> more = inputsOf(argv[i]);
    files.insert(files.end(), more.begin(), more.end());
  }
  if (files.empty()) {
    std::printf("replay: no input files\n");
    return 1;
  }

  std::fflush(stdout);
  const int savedOut = dup(1);
  const int devNull = open("/dev/null", O_WRONLY);
  if (savedOut < 0 || devNull < 0) return 1;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
      std::fflush(stdout);
      dup2(savedOut, 1);
      std::printf("replay: cannot read %s\n", file.c_str());
      return 1;
    }
    dup2(devNull, 1);
    LLVMFuzzerTestOneInput(data.data(), data.size());
    std::fflush(stdout);
    dup2(savedOut, 1);
  }
  std::printf("replay: %zu inputs ran\n", files.size());
  return 0;
}
