// krel-log html [--output FILE|-] [--title TEXT] CONFIG: the run's figures
// as one self-contained web page.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "app/run_state.h"
#include "commands.h"
#include "config/config.h"
#include "log/event_log.h"
#include "report/html_page.h"
#include "stats/postprocess.h"

// An option takes the next argument as its value and steps over it. The first argument left over
// is CONFIG. A second one ends in the usage text and status 2, as does a missing CONFIG.
int htmlCommand(int argc, char** argv) {
  const char* output = "-";
  const char* config = nullptr;
  HtmlPage page;
  page.generator = "krel-log 2.3";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      page.title = argv[++i];
    } else if (config == nullptr) {
      config = argv[i];
    } else {
      std::fputs("usage: krel-log html [--output FILE|-] [--title TEXT] CONFIG\n", stderr);
      return 2;
    }
  }
  if (config == nullptr) {
    std::fputs("usage: krel-log html [--output FILE|-] [--title TEXT] CONFIG\n", stderr);
    return 2;
  }
  auto run = std::make_unique<RunState>();
  if (readConfig(*run, config) != 0 || checkRequiredKeywords(*run) != 0) return 1;
  allocateRunState(*run);
  if (readEventLog(*run) != 0) return 1;
  if (run->dayCount != 0) busyToPercent(*run);
  // The sort comes before the page is written because appendNodes starts a zone's total wherever
  // the zone differs from that of the node before, so the nodes of a zone must lie together.
  sortNodeTable(*run);
  buildTotals(*run);
  page.madeAt = static_cast<Moment>(std::time(nullptr));
  // A lone "-" means standard output, which is not closed below.
  FILE* out = std::strcmp(output, "-") == 0 ? stdout : std::fopen(output, "wb");
  if (out == nullptr) return 1;
  int status = writeHtmlPage(*run, page, out) == 0 ? 0 : 1;
  if (out != stdout) std::fclose(out);
  releaseRunState(*run);
  return status;
}
