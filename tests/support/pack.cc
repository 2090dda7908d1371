/*
 * Each function compresses its input in one call into a buffer of the library's worst-case size,
 * then cuts the result to the bytes written; a library error fails the running test.
 */
#include "support/pack.h"

#include <lzma.h>
#include <zlib.h>
#include <zstd.h>

#include <gtest/gtest.h>

#include <vector>

std::string gzipOf(const std::string& bytes) {
  z_stream z{};
  // 16 + window bits: a gzip header and trailer around the deflate data.
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ADD_FAILURE() << "deflateInit2 failed";
    return {};
  }
  // The bound depends on the wrapper chosen in deflateInit2, so it is asked for afterwards; with
  // that room one Z_FINISH call can end the stream.
  std::vector<unsigned char> out(deflateBound(&z, bytes.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&z, Z_FINISH);
  deflateEnd(&z);
  EXPECT_EQ(result, Z_STREAM_END);
  // deflateEnd frees the internal state but leaves total_out readable.
  return std::string(out.begin(), out.begin() + static_cast<long>(z.total_out));
}

std::string xzOf(const std::string& bytes) {
  std::vector<uint8_t> out(lzma_stream_buffer_bound(bytes.size()));
  // Moves on only when encoding succeeds, so a failure returns an empty string.
  size_t size = 0;
  const lzma_ret result =
      lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                              out.data(), &size, out.size());
  EXPECT_EQ(result, LZMA_OK);
  return std::string(out.begin(), out.begin() + static_cast<long>(size));
}

std::string zstdOf(const std::string& bytes) {
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  const size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
  EXPECT_FALSE(ZSTD_isError(size));
  // On failure size is an error code, huge as a size_t, and must not become the length.
  out.resize(ZSTD_isError(size) ? 0 : size);
  return out;
}
