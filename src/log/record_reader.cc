#include "log/record_reader.h"

#include <unistd.h>

#include <cerrno>

void openRecordReader(RecordReader& reader, int fd, size_t capacity) {
  reader.fd = fd;
  reader.buffer.reset(new uint8_t[capacity]);
  reader.capacity = capacity;
  reader.used = 0;
  reader.front = 0;
}

void keepBytes(RecordReader& reader, const uint8_t* bytes, size_t size, uint64_t offset) {
  std::memcpy(reader.buffer.get(), bytes, size);
  reader.used = size;
  reader.front = offset - size;
}

long readMore(RecordReader& reader) {
  for (;;) {
    const ssize_t got = read(reader.fd, reader.buffer.get() + reader.used, reader.capacity - reader.used);
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) reader.used += static_cast<size_t>(got);
    return static_cast<long>(got);
  }
}
