// krel-log dump LOG: every record of a log as a line of text.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands.h"
#include "log/record.h"
#include "log_shape.h"
#include "log_text.h"

namespace {

// Must be at least the size of the longest record: a full buffer without a whole record leaves
// fread no room, and its 0 would pass for the end of the log.
constexpr size_t kBlockSize = 1 << 20;

bool put(const std::string& line) {
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() &&
         std::fputc('\n', stdout) != EOF;
}

// Names the cut record at `offset` of which only `size` bytes are left.
std::string cutLine(unsigned long long offset, const uint8_t* bytes, size_t size) {
  char buffer[160];
  // The full size follows from the code in bytes[4], which is read only when a whole header is
  // left.
  if (size < kHeaderSize) {
    std::snprintf(buffer, sizeof buffer, "# cut record at byte %llu: %zu of %zu header bytes",
                  offset, size, kHeaderSize);
  } else {
    std::snprintf(buffer, sizeof buffer, "# cut record at byte %llu: %zu of %zu bytes (code %u)",
                  offset, size, recordSize(bytes[4]), static_cast<unsigned>(bytes[4]));
  }
  return buffer;
}

int dumpCommand(const Invocation& call) {
  const char* path = call.operands[0];
  const bool fromStdin = std::strcmp(path, "-") == 0;
  FILE* file = fromStdin ? stdin : std::fopen(path, "rb");
  if (file == nullptr) {
    std::fprintf(stderr, "krel-log dump: cannot open %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kBlockSize]);
  LocalClock clock;
  LogShape shape;
  size_t used = 0;               // bytes in the buffer, from a record start on
  unsigned long long offset = 0;  // log offset of buffer[0]
  bool ended = false;
  bool ok = true;
  // Each round reads behind the leftover bytes, prints the whole records and moves the unfinished
  // one to the front. If a full block ends 10 bytes into a record, `used` becomes 10, `offset`
  // grows by 1048566 and the next read asks for that many bytes.
  while (ok) {
    if (!ended) {
      size_t n = std::fread(buffer.get() + used, 1, kBlockSize - used, file);
      used += n;
      // Tested only after the walk, so records from the last read are still printed.
      ended = n == 0 || std::feof(file) || std::ferror(file);
    }
    const uint8_t* rest = walkRecords(buffer.get(), buffer.get() + used,
                                      [&](const LogRecord&, const uint8_t* record) {
                                        noteRecord(shape, offset + (record - buffer.get()), record);
                                        // A failed write also ends the outer loop through `ok`.
                                        ok = put(formatRecord(clock, record));
                                        return ok;
                                      });
    const size_t pos = static_cast<size_t>(rest - buffer.get());
    // The leftover and its new place may overlap, which memcpy does not allow.
    std::memmove(buffer.get(), buffer.get() + pos, used - pos);
    used -= pos;
    offset += pos;
    if (ended) break;
  }
  // Must be asked before fclose, after which the stream may not be used.
  bool readFailed = std::ferror(file) != 0;
  if (!fromStdin) std::fclose(file);
  // The tail is part of the shape, so the verdict waits for it. The warning leaves the exit status
  // alone.
  noteTail(shape, offset, buffer.get(), used);
  std::string reason;
  if (ok && judgeLog(shape, &reason) == LogVerdict::NotLog) {
    std::fprintf(stderr, "krel-log dump: warning: %s does not look like an event log (%s)\n",
                 path, reason.c_str());
  }
  int status = 0;
  if (ok && used != 0) {
    ok = put(cutLine(offset, buffer.get(), used)) && put(formatHex(buffer.get(), used));
    status = 1;
  }
  // The flush comes first in the test so that it runs even after a failed write. An output error
  // is reported in preference to a read error.
  if (std::fflush(stdout) != 0 || !ok) {
    std::fprintf(stderr, "krel-log dump: cannot write the output\n");
    return 1;
  }
  if (readFailed) {
    std::fprintf(stderr, "krel-log dump: cannot read %s\n", path);
    return 1;
  }
  return status;
}

}  // namespace

// Exactly one operand is demanded, so dumpCommand can use operands[0] unchecked.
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
