// A buffer in front of a stdio stream, for the outputs written in many
// small pieces: the report, and krel-log's export and page.
//
// - Buffering: the pieces are gathered in one block of kOutputBlockSize
//   bytes, allocated by the first write, and reach the stream in large
//   writes: when the next piece does not fit, on flushOutput, and a piece
//   of a whole block or more at once, straight from the caller.
// - Write errors are remembered: a write that the stream does not take
//   whole sets `failed`, which stays set until the owner clears it. The
//   writing goes on, so the stream's own error state and errno are those
//   of its writes, as a commit that checks the stream reads them.
// - Flush: flushOutput hands what is gathered to the stream, but does not
//   flush the stream itself; that is for whoever closes it.
//
// Nothing is written while `stream` is null. One thread writes a buffer and
// its stream, which is written without locking it where the C library can.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

constexpr size_t kOutputBlockSize = size_t{64} * 1024;

struct OutputBuffer {
  FILE* stream = nullptr;
  std::unique_ptr<char[]> block;  // kOutputBlockSize bytes after the first write
  size_t used = 0;                // bytes gathered in `block`
  bool failed = false;            // a write to `stream` fell short
};

// The rare paths are kept out of line, so that the writers stay small.
[[gnu::noinline]] void writeOutputSlow(OutputBuffer& out, const char* data, size_t size);

inline void writeOutput(OutputBuffer& out, const char* data, size_t size) {
  if (out.block != nullptr && size <= kOutputBlockSize - out.used && out.stream != nullptr) {
    std::memcpy(out.block.get() + out.used, data, size);
    out.used += size;
    return;
  }
  writeOutputSlow(out, data, size);
}

inline void writeOutput(OutputBuffer& out, std::string_view text) {
  writeOutput(out, text.data(), text.size());
}

// Room for `size` bytes (at most kOutputBlockSize) at the end of the block,
// for a writer that formats in place: after writing n <= size bytes at
// the pointer, it adds n to `used`. The block is flushed first when it
// has less room.
[[gnu::noinline]] char* outputRoomSlow(OutputBuffer& out, size_t size);
inline char* outputRoom(OutputBuffer& out, size_t size) {
  if (out.block != nullptr && size <= kOutputBlockSize - out.used) return out.block.get() + out.used;
  return outputRoomSlow(out, size);
}

// Hands what is gathered to the stream.
void flushOutput(OutputBuffer& out);

// Forgets what is gathered, the failure and the stream, which is left to
// its owner unwritten.
void dropOutput(OutputBuffer& out);
