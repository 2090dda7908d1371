#include "stats/accumulate.h"
void recordEvent(RunState&, uint8_t, Moment, uint32_t, const SessionInfo*) {}
