// krel-log dump LOG: every record of a log as a line of text.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "command/complain.h"
#include "logs/log_commands.h"
#include "command/input.h"
#include "log/record_reader.h"
#include "log/log_shape.h"
#include "logs/log_text.h"

namespace {

constexpr size_t kBlockSize = 1 << 20;

// True means only that stdout took the line into its buffer. A full disk may show no sooner than
// the fflush at the end of dumpCommand.
bool put(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
         std::fputc('\n', stdout) != EOF;
}

// Names the cut record at `offset` of which only `size` bytes are left.
std::string cutLine(unsigned long long offset, const uint8_t* bytes, size_t size) {
  char buffer[160];
  RecordHeader header;
  // A null result is taken to mean that the header itself is cut. The type is then unknown, so the
  // line can give only the header's size as the total, not the record's.
  if (decodeHeader(bytes, bytes + size, &header) == nullptr) {
    std::snprintf(buffer, sizeof buffer, "# cut record at byte %llu: %zu of %zu header bytes",
                  offset, size, kHeaderSize);
  } else {
    std::snprintf(buffer, sizeof buffer, "# cut record at byte %llu: %zu of %zu bytes (code %u)",
                  offset, size, recordSize(header.type), static_cast<unsigned>(header.type));
  }
  return buffer;
}

int dumpCommand(const Invocation& call) {
  const char* path = call.operands[0];
  const bool fromStdin = std::strcmp(path, "-") == 0;
  if (!mayReadInput("dump", path)) return 1;
  const int fd = fromStdin ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    complain("dump", kCannotOpen, path, std::strerror(errno));
    return 1;
  }
  RecordReader reader;
  openRecordReader(reader, fd, kBlockSize);
  LocalClock clock;
  LogShape shape;
  bool ok = true;
  // The visitor's result is also kept in ok, because a failed write must be told apart from the
  // reader's own end reason in the steps after the loop.
  const ReadEnd end =
      readAndVisit(reader, [&](const LogRecord& record, const uint8_t*, uint64_t offset) {
        noteRecord(shape, offset, record);
        ok = put(formatRecord(clock, record));
        return ok;
      });
  const bool readFailed = end == ReadEnd::kReadError;
  if (!fromStdin) close(fd);
  const unsigned long long offset = reader.front;  // where the bytes after the whole records begin
  const size_t used = reader.used;
  const uint8_t* const buffer = reader.buffer.get();
  noteTail(shape, offset, buffer, used);
  std::string reason;
  // The verdict needs the tail noted first. It is skipped after a failed write, when the shape may
  // cover only part of the log, and it is a warning that leaves the status alone.
  if (ok && judgeLog(shape, &reason) == LogVerdict::NotLog) {
    complain("dump", "warning: %s does not look like an event log (%s)", path, reason.c_str());
  }
  int status = 0;
  if (ok && used != 0) {
    // compose passes over the comment line and turns the hex line back into the same bytes, so a
    // cut log survives the trip through text.
    ok = put(cutLine(offset, buffer, used)) && put(formatHex(buffer, used));
    status = 1;
  }
  // fflush is called first so that buffered lines go out even when ok is already false. A write
  // error is reported ahead of a read error, and both end with status 1.
  if (std::fflush(stdout) != 0 || !ok) {
    complain("dump", "cannot write the output");
    return 1;
  }
  if (readFailed) {
    complain("dump", kCannotRead, path);
    return 1;
  }
  return status;
}

}  // namespace

const CommandSpec kDumpCommand = {
    "dump",
    "LOG",
    1,
    1,
    "print every record of LOG as a line of text",
    "Prints every record of LOG as a line of the text form that compose reads,\n"
    "in the local time of TZ; LOG - reads standard input. A cut record at the\n"
    "end is shown as a comment and a hex line, and the exit status is 1.\n",
    nullptr,
    0,
    dumpCommand,
};
