/*
 * Carries the buffer's less frequent paths: allocation, a full block and oversized pieces.
 * Gathered bytes go out before anything newer, so the stream receives the pieces in order.
 */
#include "run/output_buffer.h"

#include <cassert>

namespace {

void streamWrite(OutputBuffer& out, const char* data, size_t size) {
#if defined(__GLIBC__)
  if (fwrite_unlocked(data, 1, size, out.stream) != size) out.failed = true;
#else
  if (std::fwrite(data, 1, size, out.stream) != size) out.failed = true;
#endif
}

}  // namespace

// `used` returns to 0 even when the write fell short: those bytes are not tried again, and only
// `failed` tells of them.
void flushOutput(OutputBuffer& out) {
  if (out.stream != nullptr && out.used > 0) streamWrite(out, out.block.get(), out.used);
  out.used = 0;
}

void writeOutputSlow(OutputBuffer& out, const char* data, size_t size) {
  if (out.stream == nullptr || size == 0) return;
  if (out.block == nullptr) {
    out.block = std::unique_ptr<char[]>(new char[kOutputBlockSize]);
    out.used = 0;
  }
  // With 65000 bytes gathered 536 are free, so a piece of 1000 flushes the block and then starts
  // it anew.
  if (size > kOutputBlockSize - out.used) {
    flushOutput(out);
    if (size >= kOutputBlockSize) {
      streamWrite(out, data, size);
      return;
    }
  }
  std::memcpy(out.block.get() + out.used, data, size);
  out.used += size;
  assert(out.used <= kOutputBlockSize);
}

char* outputRoomSlow(OutputBuffer& out, size_t size) {
  if (out.block == nullptr) {
    out.block = std::unique_ptr<char[]>(new char[kOutputBlockSize]);
    out.used = 0;
  }
  if (size > kOutputBlockSize - out.used) flushOutput(out);
  return out.block.get() + out.used;
}

void dropOutput(OutputBuffer& out) {
  out.stream = nullptr;
  out.used = 0;
  out.failed = false;
}
