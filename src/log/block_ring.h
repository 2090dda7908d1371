// Reading a file ahead on a thread of its own, into a ring of blocks, while
// one or more other threads work through the blocks read before: copying
// the file out of the page cache then overlaps the work on it. Every
// consumer sees every block, in file order; a block's memory is reused
// once all of them have handed it back.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes before each block's data that repeat the end of the file read
// before it (as much of it as there is): a consumer finds the unread end
// of the block before already in front of the next one.
constexpr size_t kBlockHeadroom = 64;

struct BlockRing;

// Starts reading `fd` from its current offset in blocks of up to
// `blockSize` bytes for `consumers` consumers, numbered from 0, with
// `listShares` lists per block (below). Null when the memory or the thread
// cannot be had; the file is then untouched.
BlockRing* startBlockRing(int fd, size_t blockSize, int consumers = 1, int listShares = 0);

// The same ring without its reading thread, for a regular file: the
// threads of consumer 0 read the blocks themselves (readBlockAt), side by
// side, and keep them until they publish their lists; the consumers from
// 1 on take the listed blocks. The file's offset is left alone until
// closeBlockReading.
BlockRing* openBlockRing(int fd, size_t blockSize, int consumers, int listShares);

// How a block taken from the ring ended the reading.
enum class BlockEnd { kData, kEndOfFile, kReadError };

// Waits for the consumer's next block. With kData, `*data` points at its
// first byte, preceded by kBlockHeadroom bytes as above, and `*size` holds
// its length (at least 1); the block stays readable until the consumer
// hands it back. Otherwise the thread has stopped at the end of the file (a
// read(2) that gave 0), at a read error, or when asked to, and the file's
// offset lies after the last block.
BlockEnd takeBlock(BlockRing* ring, int consumer, uint8_t** data, size_t* size);

// Lists. Consumer 0 leaves with each block it has worked through one list
// of 32-bit entries per share, for the consumers that take listed blocks.
// Block n (counted from 0) is consumer 0's nth block taken, or the block
// that readBlockAt read as block n. A block's lists hold at most
// listCapacity(ring) entries in all.
size_t listCapacity(const BlockRing* ring);
uint32_t* shareList(BlockRing* ring, uint64_t block, int share);
// Publishes the lists of `block` with `counts[share]` entries each; blocks
// are published in order, each once. `nextFirst` is for awaitListTurn.
void publishLists(BlockRing* ring, uint64_t block, const uint32_t* counts,
                  size_t nextFirst = kBlockHeadroom);
// No more lists come.
void endLists(BlockRing* ring);

// In a ring without a reading thread. Waits until block n's memory is free
// and reads the block with pread(2), preceded by kBlockHeadroom bytes as
// above; kData with its length (1 to blockSize: a shorter block is the
// last, see endBlocksAt), or kEndOfFile when the file ends before it or
// the blocks end before it, or kReadError.
BlockEnd readBlockAt(BlockRing* ring, uint64_t n, uint8_t** data, size_t* size);
// The blocks end before block n, in the way `how`: later ones are dropped.
void endBlocksAt(BlockRing* ring, uint64_t n, BlockEnd how);
// Waits for block n's turn to publish its lists, which comes once block
// n - 1's are published; true with the offset (from block n's headroom)
// that they gave for its first record: kBlockHeadroom for block 0. False
// when the blocks end before block n.
bool awaitListTurn(BlockRing* ring, uint64_t n, size_t* first);
// All blocks are read: consumer 0's takeBlock sees the end that
// endBlocksAt gave, and the file's offset lies `bytes` after where the
// ring began.
void closeBlockReading(BlockRing* ring, uint64_t bytes);

// A published block for a consumer other than 0: as takeBlock, with the
// list of `share` and the block's number. Otherwise the lists have ended
// or the ring was halted.
BlockEnd takeListedBlock(BlockRing* ring, int consumer, int share, uint8_t** data,
                         const uint32_t** list, size_t* count, uint64_t* block);

// Hands the consumer's oldest block taken back.
void handBackBlock(BlockRing* ring, int consumer);

// The consumer takes no more blocks: those it holds are handed back, and
// the ring no longer waits for it.
void leaveBlockRing(BlockRing* ring, int consumer);

// Asks the thread to read no more; consumers waiting in takeBlock, and all
// later calls, see the end.
void haltBlockRing(BlockRing* ring);

// Stops the thread, if it still runs, and frees the ring and its blocks.
// No consumer may use the ring any more.
void stopBlockRing(BlockRing* ring);
