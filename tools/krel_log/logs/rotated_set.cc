/*
 * Finds the rotations of a log by reading its folder once and matching each entry's name, without
 * opening the files. Numbers decide the order, not file times, and a gap in them is accepted.
 * Results reach the caller's list only after the whole folder has been read and sorted.
 */
#include "logs/rotated_set.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kEndings[] = {"", ".gz", ".xz", ".zst", ".bz2"};

// The number N of a name "BASE.N" or "BASE.N.ENDING", or 0 when the name is
// not of the set.
unsigned long rotationOf(std::string_view name, std::string_view base) {
  // The length test comes first: it keeps name[base.size()] in range and leaves rest at least one
  // character for rest[0].
  if (name.size() <= base.size() + 1 || name.substr(0, base.size()) != base ||
      name[base.size()] != '.') {
    return 0;
  }
  const std::string_view rest = name.substr(base.size() + 1);
  unsigned long number = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  // Zero doubles as "not of the set", so "BASE.0" and "BASE.01" are both turned away, as is a
  // number too large for unsigned long.
  if (ec != std::errc() || rest[0] == '0') return 0;
  const std::string_view ending(end, static_cast<size_t>(rest.data() + rest.size() - end));
  return std::find(std::begin(kEndings), std::end(kEndings), ending) != std::end(kEndings) ? number
                                                                                             : 0;
}

}  // namespace

bool listRotatedSet(const std::string& base, std::vector<std::string>* paths, std::string* error) {
  const size_t slash = base.rfind('/');
  const std::string prefix = slash == std::string::npos ? "" : base.substr(0, slash + 1);
  // The folder as the user would name it: "logs", not "logs/"; "/" stays.
  const std::string folder =
      prefix.empty() ? "." : prefix.size() == 1 ? prefix : prefix.substr(0, prefix.size() - 1);
  const std::string name = base.substr(prefix.size());
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    *error = "cannot read the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::pair<unsigned long, std::string>> rotated;
  // readdir returns null both at the end and on failure; only errno tells them apart.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (const unsigned long number = rotationOf(entry->d_name, name); number != 0) {
      rotated.emplace_back(number, prefix + entry->d_name);
    }
  }
  // Saved before closedir, which may change errno.
  const int readError = errno;
  closedir(dir);
  if (readError != 0) {
    *error = "cannot read the folder " + folder + ": " + std::strerror(readError);
    return false;
  }
  // Equal numbers end up adjacent, which the duplicate check below relies on; ordering them by
  // path keeps its message independent of the folder's order.
  std::sort(rotated.begin(), rotated.end(),
            [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
  for (size_t i = 0; i < rotated.size(); ++i) {
    // With rotations 3, 2 and 2, BASE.3 is already in paths when this fails.
    if (i != 0 && rotated[i].first == rotated[i - 1].first) {
      *error = "both " + rotated[i - 1].second + " and " + rotated[i].second +
               " are rotation " + std::to_string(rotated[i].first) + " of " + base;
      return false;
    }
    paths->push_back(rotated[i].second);
  }
  paths->push_back(base);
  return true;
}
