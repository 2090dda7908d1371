// Reading a file ahead on a thread of its own into a ring of blocks, while
// the counting thread walks the blocks read before and node threads count
// the entries it listed in them: copying the file out of the page cache
// then overlaps the work on it.
//
// The ring has four slots, or for small blocks as many as fill 64 KiB, up
// to 1,024 (blocks of 7 bytes, say, as tests read them). Block n
// (counted from 0) lives in slot n % slots. It passes three hands in
// order: the reading thread fills it, the counting thread takes it, walks
// it and publishes one list of entries per node thread with it, and each
// node thread takes it with its list and hands it back. Its slot is filled
// again once the counting thread has published it and every node thread
// has handed it back.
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
// its list after seeing that. Slot n % slots is written again only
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

// A list entry's offset is below 2^kListOffsetBits: blocks must be smaller.
constexpr int kListOffsetBits = 23;

// A record listed for a node thread: in one word (listEntry) its type (bits
// 0-7), its first byte as an offset from its block's headroom (bits 8-30)
// and, in bit 31 (kRefusedEntry), the mark of a session whose node the
// run's table will refuse, set while the days are counted
// (stats/day_counts.h); then its start and duration after clipping.
struct ListEntry {
  uint32_t offsetAndType;  // refused << 31 | offset << 8 | type
  uint32_t start;
  uint32_t duration;
};
constexpr uint32_t kRefusedEntry = uint32_t{1} << 31;
static_assert(kListOffsetBits + 8 < 32, "an offset, a type and the mark fit one word");

// The entry of the record at `offset` (below 2^kListOffsetBits).
inline ListEntry listEntry(uint32_t offset, uint8_t type, uint32_t start, uint32_t duration,
                           bool refused = false) {
  return ListEntry{(refused ? kRefusedEntry : 0) | offset << 8 | type, start, duration};
}
inline uint32_t listedOffset(const ListEntry& entry) {
  return (entry.offsetAndType & ~kRefusedEntry) >> 8;
}
inline uint8_t listedType(const ListEntry& entry) {
  return static_cast<uint8_t>(entry.offsetAndType);
}
inline bool listedRefused(const ListEntry& entry) {
  return (entry.offsetAndType & kRefusedEntry) != 0;
}
// A number of the record listed in block `block` that grows with the
// record's place in the log.
inline uint64_t listedOrdinal(uint64_t block, const ListEntry& entry) {
  return block << 32 | (entry.offsetAndType & ~kRefusedEntry);
}
constexpr size_t kLargestBlock = (size_t{1} << kListOffsetBits) - kBlockHeadroom;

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

// How the reading of the file ended: at its end, at a read error, or
// because the ring was halted (blocks read may not have been taken).
enum class BlockEnd { kData, kEndOfFile, kReadError, kHalted };

// The counting thread: waits for the next block. With kData, `*data`
// points at its first byte, preceded by kBlockHeadroom bytes as above, and
// `*size` holds its length (at least 1); the block stays the counting
// thread's until publishLists. Otherwise the reading thread has stopped at
// the end of the file (a read(2) that gave 0, kEndOfFile) or at a read
// error (kReadError), and the file's offset lies after the last block; or
// the ring was halted (kHalted), and the file's offset is not known.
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
// reports kHalted and takeListedBlock false.
void haltBlockRing(BlockRing* ring);

// Halts the ring, waits for its reading thread, if started, and frees it.
// No other thread may use the ring any more.
void stopBlockRing(BlockRing* ring);
