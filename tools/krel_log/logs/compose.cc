// krel-log compose TEXT OUT: the log that a text form describes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "command/complain.h"
#include "logs/log_commands.h"
#include "command/input.h"
#include "logs/log_text.h"
#include "command/output.h"

namespace {

constexpr OptionSpec kComposeOptions[] = {
    {"--force", nullptr, "replace an existing OUT (a regular file)"},
};

// The composed bytes stay in memory until the input has been read to its end, and openOutput comes
// only after that. An early return for bad input therefore has no output file to undo.
int composeCommand(const Invocation& call) {
  const char* textPath = call.operands[0];
  const char* outPath = call.operands[1];
  const bool fromStdin = std::strcmp(textPath, "-") == 0;
  if (!mayReadInput("compose", textPath)) return 1;
  FILE* text = fromStdin ? stdin : std::fopen(textPath, "r");
  if (text == nullptr) {
    complain("compose", kCannotOpen, textPath, std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  bool ok = true;
  char* line = nullptr;
  size_t capacity = 0;
  // getline allocates and grows the line buffer itself, so one buffer serves the whole loop and is
  // freed once after it. It returns -1 both at the end and on an error, which is why the stream is
  // asked again below.
  for (long number = 1; getline(&line, &capacity, text) >= 0; ++number) {
    // A read that failed in mid-line leaves that line cut: not a wrong line.
    if (std::ferror(text)) break;
    // A refused line adds nothing to the bytes, and the loop goes on so that one run reports the
    // other wrong lines too. Blank and comment lines are counted as well, which keeps the number
    // equal to the line's place in the file.
    if (!parseLine(line, bytes, error)) {
      complain(nullptr, "%s:%ld: %s", textPath, number, error.c_str());
      ok = false;
    }
  }
  if (std::ferror(text)) {
    complain("compose", kCannotRead, textPath);
    ok = false;
  }
  std::free(line);
  if (!fromStdin) std::fclose(text);
  if (!ok) return 1;
  OutputRules rules;
  rules.force = optionGiven(call, optionIndex(kComposeOptions, "--force"));
  rules.inputs.push_back(textPath);
  OutputFile out;
  if (!openOutput("compose", outPath, rules, &out)) return 1;
  // A short write leaves the stream's error set: commit reports it and
  // removes the temporary file.
  size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), out.stream);
  // The commit stands first so that it also runs after a short write; the other way round, &&
  // would skip it.
  return commitOutput(&out) && written == bytes.size() ? 0 : 1;
}

}  // namespace

const CommandSpec kComposeCommand = {
    "compose",
    "[OPTIONS] TEXT OUT",
    2,
    2,
    "write the log that the text form TEXT describes to OUT",
    "Writes the binary log that the text form in TEXT describes to OUT. TEXT -\n"
    "reads standard input, OUT - writes standard output. Every wrong line is\n"
    "reported as 'krel-log: TEXT:LINE: reason' and nothing is written. OUT is\n"
    "written beside it first and renamed into place when it is whole. An OUT\n"
    "that exists is replaced only with --force, and only when it is a regular\n"
    "file other than TEXT.\n",
    kComposeOptions,
    std::size(kComposeOptions),
    composeCommand,
};
