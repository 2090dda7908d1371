// How the log is read: by the counting thread alone, or with a reading
// thread that fills a ring of blocks while it counts and node threads that
// count the sums and the nodes beside it (shared_reading.h). Every way
// gives the same counts; the plan decides only the time and the processor
// time the reading takes.
//
// The rule, from what the log holds, the processors the process may run
// on (its affinity mask: taskset, a container's cpuset) and how many of
// them other work leaves idle now (idleProcessors):
//
//   log                                 processors   threads
//   no regular file, or under 4 MiB     any          one
//   4 MiB or more                       1 or 2       one
//   4 MiB or more                       2 idle or    one
//                                       fewer
//   4 MiB or more, its first 4 MiB      3 idle or    reading, counting and
//     with sessions of fewer than       more         two node threads
//     1,024 addresses
//   4 MiB or more, 1,024 addresses      3 idle or    reading, counting and
//     or more                           more         three node threads
//
// never more node threads than idle processors beyond the reading and the
// counting thread. The addresses are counted in the log's first 4 MiB,
// read with pread so that the file's offset stays where it is, before the
// reading starts.
//
// Measured with bench/run and interleaved rounds (10^7 records over 365
// days, 10 and 16,000 nodes, 15 processors):
// - on a quiet machine, medians of 11 rounds of all processors: one node
//   thread took 1.40x the wall time of three with 10 nodes, two 1.03x
//   (for 0.82x and 0.87x of the processor time); with 16,000 nodes two
//   took 1.28x. Fewer node threads than this leave the
//   counting thread or the node memory waiting.
// - on a machine loaded with twice as many busy threads as processors,
//   the threads only took processors from the other work: the plan then
//   reads on one thread, all processors against one 1.01x the wall time
//   with 10 nodes and 0.84x with 16,000 (7 rounds).
// - the reading thread and the ring without node threads never beat one
//   thread: the counting thread then does all the work of one thread and
//   the hand-off besides. Two processors read on one thread.
// - below 4 MiB a thread takes longer to start than it saves.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

// How the log file is read: by kAuto's plan (above), by the counting
// thread alone (kOff), with a reading thread filling a ring of blocks while
// it counts (kOn), or with node threads besides that count the sums and
// the nodes (kShared). Tests force a way so that they read alike on two
// processors and on sixteen.
enum class ReadAhead { kAuto, kOn, kOff, kShared };

// Sizes for tests: blocks of the ring (0: 512 KiB) and node threads with
// kShared or where kAuto reads with threads (0: the plan's count; kShared's
// looks at the log alone, never at the processors; at most
// kMaxNodeThreads).
struct ReadTuning {
  size_t blockSize = 0;
  int nodeThreads = 0;
};

// A way of reading: through a ring or not, and with how many node threads
// beside the counting thread.
struct ReadPlan {
  bool ring = false;
  int nodeThreads = 0;
};

// Logs shorter than this are read on one thread.
constexpr uint64_t kThreadsFromBytes = uint64_t{4} << 20;
// The bytes at the log's start whose session addresses are counted.
constexpr uint64_t kSampleBytes = uint64_t{4} << 20;
// A log whose sample has sessions of this many addresses gets two node
// threads; counting stops there.
constexpr int kManyAddresses = 1024;

// The processors this process may run on: those of its affinity mask
// where the system tells, else all online ones; at least 1.
long availableProcessors();

// The distinct addresses of the sessions whose records lie wholly in the
// first `bytes` bytes of `fd`, counted up to `enough`; read with pread,
// so the file's offset is untouched. A read error ends the count early.
int countSampleAddresses(int fd, uint64_t bytes, int enough);

// Of `processors` (those of the affinity mask), those that no other work
// takes now, from 0 to `processors`: the system's online processors less
// the threads that run or wait to run besides this one (the fourth field
// of /proc/loadavg; elsewhere the load average of the last minute), in the
// share of `processors` among them.
long idleProcessors(long processors);

// Node threads for a sample of `addresses` distinct addresses: 2 or 3.
int nodeThreadsForAddresses(int addresses);

// kAuto's plan for a log of `size` bytes (`regular` when it is a regular
// file) on `processors` processors of which `idle` are idle, whose sample
// holds `addresses` distinct addresses (read only when threads come into
// question).
ReadPlan autoPlan(bool regular, uint64_t size, long processors, long idle, int addresses);

// The plan for reading the open log `fd` of `info` the way `readAhead`
// asks: looks at the processors and the log's first 4 MiB only where the
// plan depends on them.
ReadPlan planReading(int fd, const struct stat& info, ReadAhead readAhead,
                     const ReadTuning& tuning);
