#include "report/values.h"
int evaluateField(RunState&, const char*, const char*, const char*) { return 0; }
