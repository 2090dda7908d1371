#include "time/local_time.h"
LocalDateTime toLocalTime(LocalClock&, Moment) { return {}; }
Moment fromLocalTime(LocalClock&, const LocalDateTime&) { return 0; }
int slotIndex(LocalClock&, Moment, int) { return 0; }
