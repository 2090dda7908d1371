// Reading a file ahead on a thread of its own, into a ring of blocks, while
// the calling thread works through the blocks read before: copying the file
// out of the page cache then overlaps the work on it.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes free before each block's data, for the unread end of the block
// before it.
constexpr size_t kBlockHeadroom = 64;

struct BlockRing;

// Starts reading `fd` from its current offset in blocks of up to
// `blockSize` bytes. Null when the memory or the thread cannot be had; the
// file is then untouched.
BlockRing* startBlockRing(int fd, size_t blockSize);

// How a block taken from the ring ended the reading.
enum class BlockEnd { kData, kEndOfFile, kReadError };

// Waits for the next block. With kData, `*data` points at its first byte,
// with kBlockHeadroom bytes of the same memory free before it, and `*size`
// holds its length (at least 1); the block stays the caller's until it is
// handed back. Otherwise the thread has stopped at the end of the file (a
// read(2) that gave 0) or at a read error, and the file's offset lies after
// the last block.
BlockEnd takeBlock(BlockRing* ring, uint8_t** data, size_t* size);

// Hands the oldest block taken back to the thread.
void handBackBlock(BlockRing* ring);

// Stops the thread, if it still runs, and frees the ring and its blocks.
void stopBlockRing(BlockRing* ring);
