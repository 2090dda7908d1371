#include "log/read_plan.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "log/block_ring.h"
#include "log/record.h"
#include "log/record_reader.h"

namespace {

// The threads besides the node threads: the reading and the counting one.
constexpr long kOtherThreads = 2;

// The sample is read in pieces of this size.
constexpr size_t kSamplePiece = size_t{256} << 10;

// The addresses seen, up to kManyAddresses of them: open addressing in
// twice as many slots, so a probe always ends.
class AddressSet {
 public:
  // Adds the key; returns the count of distinct keys.
  int add(uint64_t key) {
    if (key == 0) {
      count_ += !zeroSeen_;
      zeroSeen_ = true;
      return count_;
    }
    uint32_t slot = static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    while (slots_[slot] != 0 && slots_[slot] != key) slot = (slot + 1) & (kSlots - 1);
    if (slots_[slot] == 0) {
      slots_[slot] = key;
      ++count_;
    }
    return count_;
  }

 private:
  static constexpr int kSlotBits = 11;
  static constexpr uint32_t kSlots = uint32_t{1} << kSlotBits;
  static_assert(kSlots >= 2 * kManyAddresses, "the set stays at most half full");
  uint64_t slots_[kSlots] = {};  // 0: empty (the key 0 is zeroSeen_)
  bool zeroSeen_ = false;
  int count_ = 0;
};

bool isSession(uint8_t type) { return type == event::Incoming || type == event::Outgoing; }

// Whether threads come into question at all, before the sample is read.
bool threadsMayPay(bool regular, uint64_t size, long processors) {
  return regular && size >= kThreadsFromBytes && processors > kOtherThreads;
}

}  // namespace

long availableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L);
}

int countSampleAddresses(int fd, uint64_t bytes, int enough) {
  enough = std::min(enough, kManyAddresses);
  if (enough <= 0) return 0;
  RecordReader reader;
  openPositionalReader(reader, fd, kSamplePiece + kLongestRecord, bytes);
  AddressSet seen;
  int count = 0;
  readRecords(reader, [&](const LogRecord& record, const uint8_t*, uint64_t) {
    if (isSession(record.type)) count = seen.add(record.key);
    return count < enough;
  });
  return count;
}

long idleProcessors(long processors) {
  long busy = -1;
#if defined(__linux__)
  // The fourth field of /proc/loadavg: the threads that run or wait to run
  // now, this one among them.
  if (FILE* file = std::fopen("/proc/loadavg", "re")) {
    double averages[3];
    long runnable = 0, total = 0;
    if (std::fscanf(file, "%lf %lf %lf %ld/%ld", &averages[0], &averages[1], &averages[2],
                    &runnable, &total) == 5) {
      busy = runnable - 1;
    }
    std::fclose(file);
  }
#endif
  if (busy < 0) {
    double average = 0;
    busy = getloadavg(&average, 1) == 1 ? static_cast<long>(average) : 0;
  }
  // The other work spreads over all the system's processors, the affinity
  // mask's share of it over `processors`.
  const long online = std::max(sysconf(_SC_NPROCESSORS_ONLN), processors);
  const long idleOnline = std::clamp(online - busy, 0L, online);
  return idleOnline * processors / online;
}

int nodeThreadsForAddresses(int addresses) { return addresses < kManyAddresses ? 2 : 3; }

ReadPlan autoPlan(bool regular, uint64_t size, long processors, long idle, int addresses) {
  if (!threadsMayPay(regular, size, processors)) return {false, 0};
  // The threads would take processors that other work runs on.
  if (idle <= kOtherThreads) return {false, 0};
  const long nodeThreads =
      std::min<long>(nodeThreadsForAddresses(addresses), idle - kOtherThreads);
  return {true, static_cast<int>(nodeThreads)};
}

ReadPlan planReading(int fd, const struct stat& info, ReadAhead readAhead,
                     const ReadTuning& tuning) {
  const bool regular = S_ISREG(info.st_mode);
  const uint64_t size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
  const int givenNodeThreads = std::min(tuning.nodeThreads, kMaxNodeThreads);
  // The sample, read only where the plan depends on it.
  const auto sampled = [&] {
    return regular ? countSampleAddresses(fd, kSampleBytes, kManyAddresses) : 0;
  };
  switch (readAhead) {
    case ReadAhead::kOff: return {false, 0};
    case ReadAhead::kOn: return {true, 0};
    case ReadAhead::kShared:
      return {true, givenNodeThreads > 0 ? givenNodeThreads : nodeThreadsForAddresses(sampled())};
    case ReadAhead::kAuto: break;
  }
  const long processors = availableProcessors();
  if (!threadsMayPay(regular, size, processors)) return {false, 0};
  if (givenNodeThreads > 0) return {true, givenNodeThreads};
  const long idle = idleProcessors(processors);
  if (idle <= kOtherThreads) return {false, 0};  // no sample to read then
  return autoPlan(regular, size, processors, idle, sampled());
}
