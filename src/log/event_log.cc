#include "log/event_log.h"
int readEventLog(RunState&) { return -1; }
