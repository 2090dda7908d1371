// Expanding one template line by itself, as the tests and the fuzz targets
// drive the report's tags without a template file.
#pragma once

#include "report/report_context.h"
#include "report/template_line.h"

// compileLine and expandRest (report/template_line.h) of the whole line.
// kFailed after the failing tag printed its message.
TagResult expandLine(ReportContext& report, const char* line);
