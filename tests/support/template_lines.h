// Expanding one template line by itself, as the tests and the fuzz targets
// drive the report's tags without a template file.
#pragma once

#include "report/report_context.h"

// compileLine and expandRest (report/template_line.h) of the whole line.
// Returns 0, or -1 after the failing tag printed its message.
int expandLine(ReportContext& report, const char* line);
