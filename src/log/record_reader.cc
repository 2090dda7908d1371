/*
 * Fills a reader's buffer, either from the descriptor's own offset or by pread within a byte range
 * fixed at opening.
 */
#include "log/record_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

void openRecordReader(RecordReader& reader, int fd, size_t capacity) {
  reader.fd = fd;
  reader.buffer.reset(new uint8_t[capacity]);
  reader.capacity = capacity;
  reader.used = 0;
  reader.front = 0;
  reader.positional = false;
  reader.end = 0;
}

void openPositionalReader(RecordReader& reader, int fd, size_t capacity, uint64_t from,
                          uint64_t to) {
  // Goes first, because it resets the three fields set below.
  openRecordReader(reader, fd, capacity);
  reader.positional = true;
  reader.front = from;
  reader.end = to;
}

long readMore(RecordReader& reader) {
  uint8_t* const into = reader.buffer.get() + reader.used;
  // A full buffer gives 0, which callers take for the file's end, so walked bytes must be dropped
  // between calls.
  size_t want = reader.capacity - reader.used;
  const uint64_t at = readOffset(reader);
  if (reader.positional) {
    if (at >= reader.end) return 0;
    // With at 90, end 100 and 64 bytes free, this asks for 10.
    want = static_cast<size_t>(std::min<uint64_t>(want, reader.end - at));
  }
  for (;;) {
    const ssize_t got = reader.positional ? pread(reader.fd, into, want, static_cast<off_t>(at))
                                          : read(reader.fd, into, want);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) reader.used += static_cast<size_t>(got);
    return static_cast<long>(got);
  }
}
