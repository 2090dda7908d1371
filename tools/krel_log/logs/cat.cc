// krel-log cat [--rotated BASE] LOG...: the logs as one, for krel with
// LOGFILE /dev/stdin. Every file is read twice: once to check it, before a
// byte is written, so that a refused set leaves krel an empty log and no
// report; then to copy it, as many bytes as the check saw (the live log
// may grow meanwhile; what it gains waits for the next run).
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "command/complain.h"
#include "command/figure_run.h"  // the --output and --force options
#include "command/output.h"
#include "log/record.h"
#include "logs/log_commands.h"
#include "log/log_shape.h"
#include "logs/packed_file.h"
#include "logs/rotated_set.h"

namespace {

constexpr size_t kBlockSize = 1 << 20;
constexpr uint32_t kDay = 86400;

constexpr OptionSpec kCatOptions[] = {
    {"--rotated", "BASE", "BASE and its rotated files (BASE.N.gz ... BASE.1), oldest first"},
    kFigureOutputOption,
    kFigureForceOption,
};
constexpr size_t kRotatedOption = optionIndex(kCatOptions, "--rotated");
constexpr FigureOptionIndexes kOutputOptions = figureOptionIndexes(kCatOptions);

// One input as the check saw it.
struct CatInput {
  std::string path;
  PackedFile file;
  uint64_t size = 0;  // log bytes: whole records and a cut one
  LogShape shape;
  uint32_t firstTime = 0;  // of the first whole record, when shape.whole != 0
};

// Prints "krel-log cat: <printf text>" on standard error; returns 1.
__attribute__((format(printf, 1, 2))) int fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  complainWith("cat", false, format, args);
  va_end(args);
  return 1;
}

// Reads the whole of `input`, walking its records into its shape. Returns
// 0, or 1 after the message.
int checkInput(CatInput& input, uint8_t* buffer) {
  const char* path = input.path.c_str();
  size_t used = 0;  // bytes at the buffer's front from a record's start on
  std::string error;
  for (;;) {
    const long got = readPackedFile(input.file, buffer + used, kBlockSize - used, &error);
    if (got < 0) return fail("cannot read %s: %s", path, error.c_str());
    if (got == 0) break;
    used += static_cast<size_t>(got);
    const uint8_t* rest = walkRecords(buffer, buffer + used, [&](const LogRecord& record,
                                                                 const uint8_t* at) {
      if (input.shape.whole == 0) input.firstTime = record.start;
      noteRecord(input.shape, input.size + static_cast<uint64_t>(at - buffer), record);
      return true;
    });
    const size_t walked = static_cast<size_t>(rest - buffer);
    input.size += walked;
    used -= walked;
    std::memmove(buffer, rest, used);
  }
  noteTail(input.shape, input.size, buffer, used);
  input.size += used;
  std::string reason;
  if (judgeLog(input.shape, &reason) == LogVerdict::NotLog) {
    return fail("%s does not look like an event log (%s)", path, reason.c_str());
  }
  return 0;
}

// Warns when `input` begins a day or more before `before`, the last input
// with records, ends.
void warnOutOfOrder(const CatInput& before, const CatInput& input) {
  const uint32_t end = before.shape.lastTime;
  if (input.firstTime >= end || end - input.firstTime < kDay) return;
  complain("cat",
           "warning: %s begins at %s UTC, a day or more before %s ends (%s UTC): are the files "
           "out of order?",
           input.path.c_str(), utcText(input.firstTime).c_str(), before.path.c_str(),
           utcText(end).c_str());
}

// Copies the `size` log bytes of `input` that the check saw. Returns 0, or
// 1 after the message.
int copyInput(CatInput& input, uint8_t* buffer, FILE* out) {
  const char* path = input.path.c_str();
  std::string error;
  if (!rewindPackedFile(input.file, &error)) return fail("cannot read %s: %s", path, error.c_str());
  uint64_t left = input.size;
  while (left != 0) {
    const size_t want = left < kBlockSize ? static_cast<size_t>(left) : kBlockSize;
    const long got = readPackedFile(input.file, buffer, want, &error);
    if (got < 0) return fail("cannot read %s: %s", path, error.c_str());
    if (got == 0) return fail("%s changed while it was read", path);
    if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got)) {
      return 1;  // the stream's error tells commitOutput
    }
    left -= static_cast<uint64_t>(got);
  }
  return 0;
}

int catInputs(std::vector<CatInput>& inputs, OutputFile* out) {
  auto buffer = std::make_unique<uint8_t[]>(kBlockSize);
  const CatInput* lastWithRecords = nullptr;
  for (CatInput& input : inputs) {
    std::string error;
    if (!openPackedFile(input.path.c_str(), &input.file, &error)) {
      return fail("cannot open %s: %s", input.path.c_str(), error.c_str());
    }
    if (input.file.packing == Packing::kBzip2) {
      return fail("%s is bzip2 data, which cat does not read (gzip, xz and zstd it does)",
                  input.path.c_str());
    }
    if (checkInput(input, buffer.get()) != 0) return 1;
    if (input.shape.whole == 0) continue;
    if (lastWithRecords != nullptr) warnOutOfOrder(*lastWithRecords, input);
    lastWithRecords = &input;
  }
  // A cut record may only end the whole: nothing but empty files after it.
  const CatInput* cut = nullptr;
  for (const CatInput& input : inputs) {
    if (cut != nullptr && input.size != 0) {
      return fail("%s ends inside a record: %zu bytes from byte %llu are not a whole record, "
                  "and %s follows",
                  cut->path.c_str(), cut->shape.tail,
                  static_cast<unsigned long long>(cut->size - cut->shape.tail), input.path.c_str());
    }
    if (input.shape.tail != 0) cut = &input;
  }
  for (CatInput& input : inputs) {
    if (copyInput(input, buffer.get(), out->stream) != 0) return 1;
  }
  return 0;
}

int catCommand(const Invocation& call) {
  std::vector<CatInput> inputs;
  for (const char* log : call.operands) {
    if (std::strcmp(log, "-") == 0) {
      return usageError(kCatCommand, "a LOG cannot be standard input (-): cat reads each LOG twice");
    }
    inputs.push_back(CatInput{log, {}, 0, {}, 0});
  }
  if (optionGiven(call, kRotatedOption)) {
    std::vector<std::string> paths;
    std::string error;
    if (!listRotatedSet(optionText(call, kRotatedOption, ""), &paths, &error)) {
      complain("cat", "%s", error.c_str());
      return 1;
    }
    for (std::string& path : paths) inputs.push_back(CatInput{std::move(path), {}, 0, {}, 0});
  }
  if (inputs.empty()) return usageError(kCatCommand, "missing LOG (or --rotated BASE)");
  OutputRules rules;
  rules.force = optionGiven(call, kOutputOptions.force);
  for (const CatInput& input : inputs) rules.inputs.push_back(input.path.c_str());
  OutputFile out;
  if (!openOutput("cat", optionText(call, kOutputOptions.output, "-"), rules, &out)) return 1;
  const int status = catInputs(inputs, &out);
  for (CatInput& input : inputs) closePackedFile(input.file);
  if (status != 0) {
    if (out.pending.temp.empty()) {
      commitOutput(&out);  // standard output: what was written stays written
    } else {
      discardOutput(&out);
    }
    return 1;
  }
  return commitOutput(&out) ? 0 : 1;
}

}  // namespace

const CommandSpec kCatCommand = {
    "cat",
    "[OPTIONS] [LOG...]",
    0,
    SIZE_MAX,
    "write the LOGs (also gzip, xz or zstd) as one log for krel",
    "Writes the LOGs, in the order given, as one log on standard output, or into\n"
    "FILE with --output, for krel with 'LOGFILE /dev/stdin' and for export and\n"
    "html. A LOG may be gzip, xz or zstd data, told by its first bytes; bzip2 is\n"
    "refused. --rotated BASE adds, after the LOGs, BASE and its rotated files as\n"
    "logrotate names them, the highest number first: BASE.N.gz ... BASE.2.gz,\n"
    "BASE.1, BASE (.xz, .zst and plain numbered files too). Every file is read\n"
    "and checked before anything is written; nothing is written, and the exit\n"
    "status is 1, when a file cannot be opened or read, does not look like an\n"
    "event log, or ends inside a record while another file with bytes follows.\n"
    "A cut record at the very end is passed on, for krel to report. A file that\n"
    "begins a day or more before the one before it ends is warned about.\n",
    kCatOptions,
    std::size(kCatOptions),
    catCommand,
};
