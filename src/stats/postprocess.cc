#include "stats/postprocess.h"
void busyToPercent(RunState&) {}
void sortNodeTable(RunState&) {}
void buildTotals(RunState&) {}
void mergeNodeStats(const NodeStats&, NodeStats&) {}
