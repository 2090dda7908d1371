#include "log/read_plan.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

long availableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
#endif
  return std::max(sysconf(_SC_NPROCESSORS_ONLN), 1L);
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

int autoPieces(bool regular, uint64_t size, long processors, long idle) {
  if (!mayReadInPieces(regular, size)) return 1;
  const uint64_t bySize = size / kLeastPieceBytes;
  const long pieces = std::min<long>({processors, idle, kMostPieces,
                                      static_cast<long>(std::min<uint64_t>(bySize, kMostPieces))});
  return pieces >= 2 ? static_cast<int>(pieces) : 1;
}

int planPieces(const struct stat& info, const ReadTuning& tuning) {
  const bool regular = S_ISREG(info.st_mode);
  if (tuning.pieces > 0) return regular ? std::min(tuning.pieces, kMostTunedPieces) : 1;
  const uint64_t size = static_cast<uint64_t>(std::max<off_t>(info.st_size, 0));
  // The processors and their load are read only where they count.
  if (!mayReadInPieces(regular, size)) return 1;
  const long processors = availableProcessors();
  return autoPieces(regular, size, processors, idleProcessors(processors));
}
