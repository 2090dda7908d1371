/*
 * Reads a regular file as plain bytes or as the bytes it unpacks to, choosing the way from the
 * first bytes when the file is opened. Opening allocates an Unpacker for gzip, xz and zstd; each
 * read then loops between refill, which brings in the next block of the file, and one library's
 * decoder, until the caller's buffer is full or the data ends. The position in that block is
 * shared by refill, the decoders and the error messages, so each decoder must store how far it
 * came before an error is reported. Rewinding restarts the same decoder; closing frees it.
 */
#include "logs/packed_file.h"

#include <fcntl.h>
#include <lzma.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t kInputSize = 1 << 16;
// The first bytes that tell the packing: bzip2's are the most.
constexpr size_t kMagicSize = 10;

// The size is compared first, so a file shorter than the magic is never read past its bytes.
bool startsWith(const uint8_t* bytes, size_t size, std::initializer_list<uint8_t> magic) {
  return size >= magic.size() && std::equal(magic.begin(), magic.end(), bytes);
}

}  // namespace

// The bytes read from the file wait in `input` from `next` to `end`; each
// decoder is handed them before a call and tells after it how far it came.
struct Unpacker {
  uint8_t input[kInputSize];
  size_t next = 0;
  size_t end = 0;
  // Set only by a read that gives 0 bytes, so the block holding the file's last bytes is still
  // decoded with this false.
  bool fileEnded = false;
  bool dataEnded = false;  // the data ended with the file
  z_stream gzip{};
  bool gzipStarted = false;
  lzma_stream xz = LZMA_STREAM_INIT;
  ZSTD_DCtx* zstd = nullptr;
  size_t zstdHint = 0;  // ZSTD_decompressStream's last result: 0 at a frame's end
};

const char* packingName(Packing packing) {
  switch (packing) {
    case Packing::kPlain: return "plain";
    case Packing::kGzip: return "gzip";
    case Packing::kXz: return "xz";
    case Packing::kZstd: return "zstd";
    case Packing::kBzip2: return "bzip2";
  }
  return "?";
}

// Each test checks `size` before it indexes, as the bytes behind a short file's end are not set.
// An empty file is plain.
Packing packingOf(const uint8_t* bytes, size_t size) {
  if (size >= 10 && startsWith(bytes, size, {0x1f, 0x8b, 0x08}) && (bytes[3] & 0xe0) == 0) {
    return Packing::kGzip;
  }
  if (startsWith(bytes, size, {0xfd, '7', 'z', 'X', 'Z', 0x00})) return Packing::kXz;
  if (startsWith(bytes, size, {0x28, 0xb5, 0x2f, 0xfd})) return Packing::kZstd;
  // The low half of the first byte is free: 0x50 to 0x5f all pass. The size test also keeps `size
  // - 1` from wrapping below 0.
  if (size >= 4 && (bytes[0] & 0xf0) == 0x50 && startsWith(bytes + 1, size - 1, {0x2a, 0x4d, 0x18})) {
    return Packing::kZstd;  // a skippable frame first
  }
  // Four bytes of header and six of block magic make the ten that are needed. Text that merely
  // begins with "BZh9" stays plain.
  if (size >= 10 && startsWith(bytes, size, {'B', 'Z', 'h'}) && bytes[3] >= '1' && bytes[3] <= '9' &&
      (startsWith(bytes + 4, size - 4, {0x31, 0x41, 0x59, 0x26, 0x53, 0x59}) ||
       startsWith(bytes + 4, size - 4, {0x17, 0x72, 0x45, 0x38, 0x50, 0x90}))) {
    return Packing::kBzip2;
  }
  return Packing::kPlain;
}

namespace {

// Used for the first start and for each rewind: input left from before is dropped, and a decoder
// that exists is reset rather than allocated again.
bool startDecoder(PackedFile& file, std::string* error) {
  Unpacker& u = *file.unpacker;
  u.next = u.end = 0;
  u.fileEnded = u.dataEnded = false;
  file.packedRead = 0;
  bool ok = true;
  switch (file.packing) {
    case Packing::kGzip:
      // Adding 16 to the window bits makes zlib accept only the gzip wrapping. inflateReset keeps
      // that choice.
      ok = (u.gzipStarted ? inflateReset(&u.gzip) : inflateInit2(&u.gzip, 16 + MAX_WBITS)) == Z_OK;
      u.gzipStarted = u.gzipStarted || ok;
      break;
    case Packing::kXz:
      // UINT64_MAX sets no memory limit. Starting again on a used stream is allowed without
      // lzma_end.
      ok = lzma_stream_decoder(&u.xz, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK;
      break;
    case Packing::kZstd:
      if (u.zstd == nullptr) u.zstd = ZSTD_createDCtx();
      ok = u.zstd != nullptr && !ZSTD_isError(ZSTD_DCtx_reset(u.zstd, ZSTD_reset_session_only));
      // Not 0, so that a file that gives no bytes at all counts as cut, not as ended after a whole
      // frame.
      u.zstdHint = 1;
      break;
    case Packing::kPlain:
    case Packing::kBzip2:
      break;
  }
  if (!ok) *error = std::string("cannot start the ") + packingName(file.packing) + " decoder";
  return ok;
}

long readSome(int fd, uint8_t* out, size_t size) {
  for (;;) {
    const ssize_t n = read(fd, out, size);
    if (n >= 0 || errno != EINTR) return static_cast<long>(n);
  }
}

// Reads the next bytes of the file once the decoder has used all it had.
// False after a read error.
bool refill(PackedFile& file, std::string* error) {
  Unpacker& u = *file.unpacker;
  // Unused input is never overwritten. At the file's end this returns true with `next` equal to
  // `end`, which the callers must test for themselves.
  if (u.next != u.end || u.fileEnded) return true;
  const long n = readSome(file.fd, u.input, kInputSize);
  if (n < 0) {
    *error = std::strerror(errno);
    return false;
  }
  u.fileEnded = n == 0;
  u.next = 0;
  u.end = static_cast<size_t>(n);
  file.packedRead += static_cast<uint64_t>(n);
  return true;
}

// "gzip data WHAT at byte N": N the offset in the file of the first byte
// that the decoder has not used.
std::string badData(const PackedFile& file, const char* what) {
  const Unpacker& u = *file.unpacker;
  char text[200];
  // With 131072 bytes read and the decoder at 100 of a 65536-byte block, 65436 are unused, so the
  // offset is 65636.
  std::snprintf(text, sizeof text, "%s data %s at byte %llu", packingName(file.packing), what,
                static_cast<unsigned long long>(file.packedRead - (u.end - u.next)));
  return text;
}

long readGzip(PackedFile& file, uint8_t* out, size_t size, std::string* error) {
  Unpacker& u = *file.unpacker;
  z_stream& z = u.gzip;
  z.next_out = out;
  // zlib counts in uInt, so a larger request is cut to 1 GiB and simply returns fewer bytes.
  z.avail_out = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
  const uInt wanted = z.avail_out;
  while (z.avail_out != 0 && !u.dataEnded) {
    if (!refill(file, error)) return -1;
    if (u.next == u.end) {
      *error = badData(file, "ends early");  // inside a member
      return -1;
    }
    z.next_in = u.input + u.next;
    z.avail_in = static_cast<uInt>(u.end - u.next);
    const int result = inflate(&z, Z_NO_FLUSH);
    u.next = u.end - z.avail_in;
    if (result == Z_STREAM_END) {
      // Another member may follow; the decoder insists that it begins as one.
      if (!refill(file, error)) return -1;
      // Only a member's end that is also the file's end finishes the data. Otherwise inflateReset
      // leaves the output position alone, so one read can span two members.
      if (u.next == u.end) {
        u.dataEnded = true;
      } else if (inflateReset(&z) != Z_OK) {
        *error = badData(file, "cannot go on");
        return -1;
      }
    } else if (result != Z_OK && result != Z_BUF_ERROR) {
      *error = badData(file, "is corrupt");
      if (z.msg != nullptr) *error += std::string(" (") + z.msg + ")";
      return -1;
    }
  }
  return static_cast<long>(wanted - z.avail_out);
}

long readXz(PackedFile& file, uint8_t* out, size_t size, std::string* error) {
  Unpacker& u = *file.unpacker;
  lzma_stream& s = u.xz;
  s.next_out = out;
  s.avail_out = size;
  while (s.avail_out != 0 && !u.dataEnded) {
    if (!refill(file, error)) return -1;
    s.next_in = u.input + u.next;
    s.avail_in = u.end - u.next;
    // With LZMA_CONCATENATED the decoder reports the end only under LZMA_FINISH, since another
    // stream could follow until then. When the file is cut, repeated calls without progress give
    // LZMA_BUF_ERROR.
    const lzma_ret result = lzma_code(&s, u.fileEnded ? LZMA_FINISH : LZMA_RUN);
    u.next = u.end - s.avail_in;
    if (result == LZMA_STREAM_END) {
      u.dataEnded = true;
    } else if (result == LZMA_BUF_ERROR) {
      *error = badData(file, "ends early");
      return -1;
    } else if (result != LZMA_OK) {
      *error = badData(file, "is corrupt");
      return -1;
    }
  }
  return static_cast<long>(size - s.avail_out);
}

long readZstd(PackedFile& file, uint8_t* out, size_t size, std::string* error) {
  Unpacker& u = *file.unpacker;
  ZSTD_outBuffer output{out, size, 0};
  while (output.pos < output.size && !u.dataEnded) {
    if (!refill(file, error)) return -1;
    if (u.next == u.end && u.fileEnded) {
      // The file ends here: after a whole frame, or inside one (then the
      // decoder has no more to give from what it holds).
      if (u.zstdHint == 0) {
        u.dataEnded = true;
        break;
      }
    }
    // May be empty at the file's end: the decoder can still hold output that did not fit in an
    // earlier call.
    ZSTD_inBuffer input{u.input, u.end, u.next};
    const size_t before = output.pos;
    u.zstdHint = ZSTD_decompressStream(u.zstd, &output, &input);
    u.next = input.pos;
    if (ZSTD_isError(u.zstdHint)) {
      *error = badData(file, "is corrupt");
      *error += std::string(" (") + ZSTD_getErrorName(u.zstdHint) + ")";
      return -1;
    }
    // No input left, an unfinished frame and nothing new written: only all three together prove
    // the file is cut.
    if (u.fileEnded && u.next == u.end && u.zstdHint != 0 && output.pos == before) {
      *error = badData(file, "ends early");
      return -1;
    }
  }
  return static_cast<long>(output.pos);
}

}  // namespace

// `file` must not hold an open file, because its fields are overwritten without being released.
bool openPackedFile(const char* path, PackedFile* file, std::string* error) {
  *file = PackedFile{};
  // Not blocked by a FIFO's missing writer; refused below all the same.
  const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat info;
  uint8_t magic[kMagicSize];
  ssize_t got = 0;
  // The system's reason, or 0 for a file that is no folder and not regular.
  int failure = -1;
  const bool known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    failure = EISDIR;
  } else if (known && !S_ISREG(info.st_mode)) {
    // Reached only when fstat succeeded, so there is no errno to report.
    failure = 0;
  } else if (!known || (got = pread(fd, magic, sizeof magic, 0)) < 0) {
    failure = errno;
  }
  if (failure >= 0) {
    *error = failure != 0 ? std::strerror(failure) : "not a regular file";
  } else {
    file->fd = fd;
    // pread leaves the file position at 0, so the first read starts with the magic bytes again.
    file->packing = packingOf(magic, static_cast<size_t>(got));
    if (file->packing == Packing::kPlain || file->packing == Packing::kBzip2) return true;
    file->unpacker = new Unpacker;
    if (startDecoder(*file, error)) return true;
    // Closes the descriptor too, hence the return here instead of going on to the close below.
    closePackedFile(*file);
    return false;
  }
  close(fd);
  return false;
}

// A failure in the middle of a packed read returns -1 even if `out` already got some bytes; those
// are not counted. A `size` of 0 gives 0, the same as the end of the data.
long readPackedFile(PackedFile& file, uint8_t* out, size_t size, std::string* error) {
  switch (file.packing) {
    case Packing::kPlain: {
      const long n = readSome(file.fd, out, size);
      if (n < 0) *error = std::strerror(errno);
      if (n > 0) file.packedRead += static_cast<uint64_t>(n);
      return n;
    }
    case Packing::kGzip: return readGzip(file, out, size, error);
    case Packing::kXz: return readXz(file, out, size, error);
    case Packing::kZstd: return readZstd(file, out, size, error);
    case Packing::kBzip2: break;
  }
  *error = "bzip2 data cannot be read";
  return -1;
}

bool rewindPackedFile(PackedFile& file, std::string* error) {
  if (lseek(file.fd, 0, SEEK_SET) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  // Needed for plain files, which have no decoder start to reset the count.
  file.packedRead = 0;
  return file.unpacker == nullptr || startDecoder(file, error);
}

void closePackedFile(PackedFile& file) {
  if (file.unpacker != nullptr) {
    // inflateEnd is called only after a successful start; the other two accept a stream never
    // started and a null context.
    if (file.unpacker->gzipStarted) inflateEnd(&file.unpacker->gzip);
    lzma_end(&file.unpacker->xz);
    ZSTD_freeDCtx(file.unpacker->zstd);
    delete file.unpacker;
  }
  if (file.fd >= 0) close(file.fd);
  // Back to descriptor -1 and no unpacker, so closing twice does nothing.
  file = PackedFile{};
}
