// How the log is read: by the counting thread alone, or with a reading
// thread that fills a ring of blocks while it counts and node threads that
// count the sums and the nodes beside it (shared_reading.h). Every way
// gives the same counts; the plan decides only the time and the processor
// time the reading takes.
//
// The rule, from what the log holds and the processors the process may
// run on (its affinity mask: taskset, a container's cpuset):
//
//   log                                 processors   threads
//   no regular file, or under 4 MiB     any          one
//   4 MiB or more                       1 or 2       one
//   4 MiB or more, its first 4 MiB      3 or more    reading, counting and
//     with sessions of fewer than                    one node thread
//     1,024 addresses
//   4 MiB or more, 1,024 addresses      3 or more    reading, counting and
//     or more                                        two node threads (one
//                                                    on three processors)
//
// The addresses are counted in the log's first 4 MiB, read with pread so
// that the file's offset stays where it is, before the reading starts.
//
// Measured with bench/run (10^7 records over 365 days, 10 and 16,000
// nodes, 15 processors, medians of interleaved rounds on a shared machine):
// - one node thread below 1,024 addresses and two from there, against
//   three whatever the log held: the same wall time within the noise, a
//   processor time 40% lower with 10 nodes and 17% lower with 16,000 (47
//   rounds at a load of 9 to 31). With few nodes the counting thread, which
//   walks, selects and lists every record, sets the pace, and more node
//   threads only wait for it; with many the node threads wait for node
//   memory, and two keep up with it.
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

// Node threads for a sample of `addresses` distinct addresses: 1 or 2.
int nodeThreadsForAddresses(int addresses);

// kAuto's plan for a log of `size` bytes (`regular` when it is a regular
// file) on `processors` processors, whose sample holds `addresses`
// distinct addresses (read only when threads come into question).
ReadPlan autoPlan(bool regular, uint64_t size, long processors, int addresses);

// The plan for reading the open log `fd` of `info` the way `readAhead`
// asks: looks at the processors and the log's first 4 MiB only where the
// plan depends on them.
ReadPlan planReading(int fd, const struct stat& info, ReadAhead readAhead,
                     const ReadTuning& tuning);
