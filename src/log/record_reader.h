// Reading a file's records through one buffer: each read(2) appends behind
// the bytes kept at the buffer's front, the whole records are walked, and
// the bytes of a record cut at the end of what was read move to the front,
// where the next read completes it. The one-thread reading of the log,
// krel-log dump and krel-log repair read through this, and each piece of a
// log read in pieces (with pread: a positional reader, walkRange).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "log/record.h"

struct RecordReader {
  int fd = -1;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  size_t used = 0;     // bytes in the buffer, from a record's start on
  uint64_t front = 0;  // the file's bytes before buffer[0]
  // A positional reader reads with pread, up to `end`, and leaves the
  // file's offset where it is.
  bool positional = false;
  uint64_t end = 0;
};

// A reader of `fd` from its current offset through a buffer of `capacity`
// bytes (at least kLongestRecord).
void openRecordReader(RecordReader& reader, int fd, size_t capacity);

// A positional reader of the bytes `from` to `to` of `fd`, whatever its
// offset, which stays untouched.
void openPositionalReader(RecordReader& reader, int fd, size_t capacity, uint64_t from,
                          uint64_t to);

// The file's bytes read so far: where the kept bytes end.
inline uint64_t readOffset(const RecordReader& reader) { return reader.front + reader.used; }

// How a reading ended: read(2) gave 0, read(2) failed (errno tells), or
// the walk stopped it.
enum class ReadEnd { kEndOfFile, kReadError, kStopped };

// Reads once into the buffer behind the kept bytes, retrying on EINTR:
// the bytes read, 0 at the file's end (or a positional reader's), -1 on a
// read error.
long readMore(RecordReader& reader);

// Reads until the file's end or a read error; after each read, calls
// `walk(p, limit)` on the buffer's bytes, which returns where the first
// record it did not walk begins (nullptr stops the reading: kStopped),
// and keeps the bytes from there on at the front.
template <typename Walk>
ReadEnd readAndWalk(RecordReader& reader, Walk walk) {
  for (;;) {
    const long got = readMore(reader);
    if (got < 0) return ReadEnd::kReadError;
    if (got == 0) return ReadEnd::kEndOfFile;
    uint8_t* const buffer = reader.buffer.get();
    const uint8_t* rest = walk(static_cast<const uint8_t*>(buffer), buffer + reader.used);
    if (rest == nullptr) return ReadEnd::kStopped;
    const size_t walked = static_cast<size_t>(rest - buffer);
    reader.used -= walked;
    reader.front += walked;
    if (walked != 0) std::memmove(buffer, rest, reader.used);
  }
}

// readAndWalk with walkRecords: calls `visit(record, at, offset)` for each
// whole record, `at` its first byte and `offset` that byte's place in the
// file; a visit that returns false stops the reading (kStopped). At the
// end the bytes after the last whole record are kept.
template <typename Visit>
ReadEnd readAndVisit(RecordReader& reader, Visit visit) {
  bool stopped = false;
  return readAndWalk(reader, [&](const uint8_t* p, const uint8_t* limit) -> const uint8_t* {
    const uint8_t* const buffer = p;
    const uint8_t* rest = walkRecords(p, limit, [&](const LogRecord& record, const uint8_t* at) {
      stopped = !visit(record, at, reader.front + static_cast<uint64_t>(at - buffer));
      return !stopped;
    });
    return stopped ? nullptr : rest;
  });
}

// Where a walkRange ended: the offset of the first record it did not walk,
// and whether a read failed before.
struct RangeEnd {
  uint64_t offset = 0;
  bool failed = false;
};

// Walks the records of `fd` from offset `from`, read with pread through a
// buffer of `capacity` bytes, whose first byte lies before `stop` and which
// lie wholly before `size`: calls `walk(p, limit, stopAt, offset)` on each
// buffer, `p` being the file's byte `offset`, which walks the records from
// `p` that begin before `stopAt` (none beyond `limit`) and returns where it
// stopped, as walkRecordsBefore does, or nullptr to end the walk there
// (the offset returned is then where an earlier buffer ended). Ends at the
// first record at or after `stop`, at the first not whole before `size`,
// or at a read error.
template <typename Walk>
RangeEnd walkRange(int fd, uint64_t from, uint64_t stop, uint64_t size, size_t capacity,
                   Walk walk) {
  RangeEnd end{from, false};
  if (from >= stop) return end;
  RecordReader reader;
  openPositionalReader(reader, fd, capacity, from, size);
  const ReadEnd how = readAndWalk(reader, [&](const uint8_t* p, const uint8_t* limit) {
    // reader.front < stop: the walk has not reached it yet.
    const uint64_t toStop = stop - reader.front;
    const uint8_t* stopAt =
        toStop < static_cast<uint64_t>(limit - p) ? p + toStop : limit;
    const uint8_t* rest = walk(p, limit, stopAt, reader.front);
    if (rest == nullptr) return rest;
    end.offset = reader.front + static_cast<uint64_t>(rest - p);
    return end.offset >= stop ? nullptr : rest;
  });
  end.failed = how == ReadEnd::kReadError;
  return end;
}
