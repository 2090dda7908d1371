// How the log is read: on this thread alone, or cut into pieces that as
// many threads count at once (stats/pieces.h). Every way gives the same
// counts; the plan decides only the time and the processor time the
// reading takes.
//
// The rule, from what the log holds, the processors the process may run
// on (its affinity mask: taskset, a container's cpuset) and how many of
// them other work leaves idle now (idleProcessors):
//
//   log                                   pieces
//   no regular file, or under 8 MiB       one: this thread alone
//   8 MiB or more                         one per processor that is both
//                                         available and idle, at most one
//                                         per 4 MiB and at most kMostPieces
//
// so one processor, or a machine whose other work leaves at most one of
// them idle, reads on one thread. The measurements behind the numbers are
// in docs/performance.md.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

// Logs shorter than this are read on one thread: a thread takes longer
// to start than it saves.
constexpr uint64_t kPiecesFromBytes = uint64_t{8} << 20;
// At least this many bytes a piece.
constexpr uint64_t kLeastPieceBytes = uint64_t{4} << 20;
// At most this many pieces: each holds a node table of its own, up to
// 6 MiB with a full one, and the process stays under 64 MiB.
constexpr int kMostPieces = 8;
// The bytes a piece walks from its nominal start before it counts
// (stats/pieces.h): a walk begun at a wrong offset falls into step with
// the log's records long before.
constexpr uint64_t kPrefixBytes = uint64_t{1} << 20;

// Settings for tests, which force a way of reading so that they read alike
// on two processors and on sixteen: the number of pieces (0: the plan's,
// 1: this thread alone, at most 64), the prefix a piece walks (0:
// kPrefixBytes; tests cut small logs into small pieces), the bytes read
// at once (0: the reading's own; at least a record), and wrong points:
// every piece after the first starts counting one byte after the point
// its walk found, where no record begins, so that the piece before cannot
// confirm it and the piece is counted again.
struct ReadTuning {
  int pieces = 0;
  uint64_t prefix = 0;
  size_t bufferSize = 0;
  bool wrongPoints = false;
};

constexpr int kMostTunedPieces = 64;

// The processors this process may run on: those of its affinity mask
// where the system tells, else all online ones; at least 1.
long availableProcessors();

// Of `processors` (those of the affinity mask), those that no other work
// takes now, from 0 to `processors`: the system's online processors less
// the threads that run or wait to run besides this one (the fourth field
// of /proc/loadavg; elsewhere the load average of the last minute), in the
// share of `processors` among them.
long idleProcessors(long processors);

// Whether a log of `size` bytes (`regular` when it is a regular file) may
// be read in pieces at all, whatever the processors: the first test of the
// rule above.
inline bool mayReadInPieces(bool regular, uint64_t size) {
  return regular && size >= kPiecesFromBytes;
}

// The rule above for a log of `size` bytes (`regular` when it is a regular
// file) on `processors` processors of which `idle` are idle.
int autoPieces(bool regular, uint64_t size, long processors, long idle);

// The pieces for the open log of `info` as `tuning` asks: looks at the
// processors only where the plan depends on them.
int planPieces(const struct stat& info, const ReadTuning& tuning);
