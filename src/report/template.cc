#include "report/template.h"
int writeReport(RunState&) { return 0; }
void closeReport(RunState&) {}
