#include "config/config.h"
int readConfig(RunState&, const char*) { return -1; }
int checkRequiredKeywords(const RunState&) { return -1; }
