// A file read as the bytes it holds, or as the bytes it unpacks to when it
// is gzip, xz or zstd data: what logrotate leaves of a log. The packing is
// told by the file's first bytes, never by its name:
//
//   gzip   1f 8b 08 and a flag byte without reserved bits (RFC 1952)
//   xz     fd 37 7a 58 5a 00
//   zstd   28 b5 2f fd, or a skippable frame's 5? 2a 4d 18
//   bzip2  "BZh" 1..9 and a block's or the end's magic: told, not read
//
// and anything else is read as it is. Concatenated members (gzip),
// streams (xz) and frames (zstd) unpack one after the other, as their own
// tools do. A packed file that ends early or holds bytes its decoder
// refuses fails the reading, with the reason and the offset in the file.
//
//   PackedFile file;
//   if (!openPackedFile(path, &file, &error)) ...;
//   while ((n = readPackedFile(file, buffer, size, &error)) > 0) ...;
//   if (n < 0) ...;                       // error says why
//   rewindPackedFile(file, &error);       // the same bytes again from the start
//   closePackedFile(file);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum class Packing { kPlain, kGzip, kXz, kZstd, kBzip2 };

// "gzip", "xz", "zstd", "bzip2"; "plain" for kPlain.
const char* packingName(Packing packing);

// The packing that `size` first bytes of a file show.
Packing packingOf(const uint8_t* bytes, size_t size);

struct Unpacker;  // the decoder of a packed file, in packed_file.cc

struct PackedFile {
  int fd = -1;
  Packing packing = Packing::kPlain;
  Unpacker* unpacker = nullptr;  // for gzip, xz and zstd
  uint64_t packedRead = 0;       // bytes of the file handed to the decoder
};

// Opens `path` for reading (a regular file, or a link to one) and tells its
// packing. False with the system's reason in `error` ("No such file or
// directory", "Is a directory"; "not a regular file" for a FIFO, a device
// or a socket) and nothing left open. A bzip2 file opens, as kBzip2, for
// the caller to refuse by name: it cannot be read.
bool openPackedFile(const char* path, PackedFile* file, std::string* error);

// Reads up to `size` unpacked bytes into `out`: their number, 0 at the end
// of the data, -1 with the reason in `error`.
long readPackedFile(PackedFile& file, uint8_t* out, size_t size, std::string* error);

// Starts the reading again from the file's first byte. False with the
// reason in `error`.
bool rewindPackedFile(PackedFile& file, std::string* error);

void closePackedFile(PackedFile& file);
