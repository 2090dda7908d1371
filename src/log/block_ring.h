// Reading a file ahead on a thread of its own into a ring of blocks, while
// the counting thread walks the blocks read before and node threads count
// the entries it listed in them: copying the file out of the page cache
// then overlaps the work on it.
//
// Block n (counted from 0) lives in slot n % kRingBlocks. It passes three
// hands in order: the reading thread fills it, the counting thread takes
// it, walks it and publishes one list of entries per node thread with it,
// and each node thread takes it with its list and hands it back. Its slot
// is filled again once the counting thread has published it and every node
// thread has handed it back.
//
// Shared fields and what orders them: every counter below is read and
// written only under BlockRing::mutex, and every wait re-reads its
// predicate under that mutex and, while it is false, sleeps at once in
// condition_variable::wait (no thread re-checks in a loop or yields its
// processor first), so no wake-up is lost and none is needed for
// correctness beyond the notify that follows each change; a machine busy
// with other work never gives a processor to a waiter. The bytes of block
// n and its size are written
// by the reading thread before it raises `filled` past n, under the mutex;
// the counting thread reads them after it has seen `filled` > n under the
// mutex: the unlock and lock order the two. Block n's lists are written by
// the counting thread before it raises `listed` past n; a node thread reads
// its list after seeing that. Slot n % kRingBlocks is written again only
// after `listed` and every `returned` have passed n, each seen under the
// mutex, so no thread still reads it. Every wait also ends on `halted`, and
// the reading thread's end (`readerEnd`) ends the counting thread's wait,
// whose end (`listsEnded`) ends the node threads' waits: each wait has a
// way out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/record.h"

// Bytes before each block's data that repeat the file's bytes just before
// it (zeros before the file's start): a record cut at a block's end lies
// whole in the next block, from its headroom on.
constexpr size_t kBlockHeadroom = 64;
static_assert(kBlockHeadroom >= kLongestRecord - 1,
              "the unread rest of a block, shorter than a record, fits in the next one's headroom");

// A record listed for a node thread: its first byte, as an offset from its
// block's headroom, and its start and duration after clipping.
struct ListEntry {
  uint32_t offset;
  uint32_t start;
  uint32_t duration;
};

// A list entry's offset is below 2^kListOffsetBits: blocks must be smaller.
constexpr int kListOffsetBits = 24;
constexpr size_t kLargestBlock = (size_t{1} << kListOffsetBits) - kBlockHeadroom;
// The top bit of an entry's offset marks a session whose node the run's
// table will refuse, when the days are counted (stats/day_counts.h); the
// offset itself is the rest.
constexpr uint32_t kRefusedEntry = uint32_t{1} << 31;
inline uint32_t entryOffset(const ListEntry& entry) { return entry.offset & ~kRefusedEntry; }

// Node threads at most.
constexpr int kMaxNodeThreads = 6;

struct BlockRing;

// A ring for reading `fd` from its current offset in blocks of up to
// `blockSize` bytes (at most kLargestBlock), for the counting thread and
// `shares` node threads (0 to kMaxNodeThreads). Null when the memory cannot
// be had. Nothing is read until startReading.
BlockRing* newBlockRing(int fd, size_t blockSize, int shares);

// Starts the reading thread; false when it cannot be had, the file then
// untouched.
bool startReading(BlockRing* ring);

// How the reading of the file ended.
enum class BlockEnd { kData, kEndOfFile, kReadError };

// The counting thread: waits for the next block. With kData, `*data`
// points at its first byte, preceded by kBlockHeadroom bytes as above, and
// `*size` holds its length (at least 1); the block stays the counting
// thread's until publishLists. Otherwise the reading thread has stopped at
// the end of the file (a read(2) that gave 0), at a read error or because
// the ring was halted, and the file's offset lies after the last block.
BlockEnd takeBlock(BlockRing* ring, uint8_t** data, size_t* size);

// The list of `share` for the block the counting thread holds, with room
// for an entry per kHeaderSize bytes of the block and its headroom.
ListEntry* shareList(BlockRing* ring, int share);

// The counting thread is done with its block: its lists hold `counts[share]`
// entries each (null without node threads). The block goes to the node
// threads.
void publishLists(BlockRing* ring, const uint32_t* counts);

// No more lists come: node threads waiting for one see the end.
void endLists(BlockRing* ring);

// A node thread: waits for the next published block. True with its
// headroom at `*base`, the share's list and its length, and the block's
// number; false once the lists have ended (or the ring was halted) and
// every published block has been taken.
bool takeListedBlock(BlockRing* ring, int share, const uint8_t** base, const ListEntry** list,
                     size_t* count, uint64_t* block);

// A node thread hands its oldest block taken back.
void handBackBlock(BlockRing* ring, int share);

// Makes every wait end: the reading thread reads no more, takeBlock
// reports kEndOfFile and takeListedBlock false.
void haltBlockRing(BlockRing* ring);

// Halts the ring, waits for its reading thread, if started, and frees it.
// No other thread may use the ring any more.
void stopBlockRing(BlockRing* ring);
