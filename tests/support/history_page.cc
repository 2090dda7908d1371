// The page of a run with the fixture history (history_fixture.h), for the
// browser test until krel-log html reads a real history database:
//
//   krel_history_page CONFIG OUT
//
// Runs Krel's phases for CONFIG as krel-log html does and writes the page,
// with its history section, to OUT. Exits 0, or 1 after a message.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "command/figure_run.h"
#include "page/html_page.h"
#include "run/messages.h"
#include "support/history_fixture.h"
#include "time/system_time.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: krel_history_page CONFIG OUT\n");
    return 1;
  }
  auto run = std::make_unique<RunState>();
  MessageSink messages = figureRunMessages();
  if (configureFigureRun(argv[1], *run, messages) != 0) return 1;
  if (countFigureRun(*run, messages) != 0) return 1;
  const HistoryView history = tenYearHistory();
  HtmlPage page;
  page.generator = "krel-log " KREL_VERSION;
  page.madeAt = currentMoment();
  const char* tz = std::getenv("TZ");
  page.zone = tz != nullptr ? tz : "";
  page.messages = keptMessageLines(messages);
  page.messagesNotKept = messageLinesNotKept(messages);
  page.history = &history;
  FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  writeHtmlPage(run->settings, run->counts, run->clock, page, out);
  const bool written = !std::ferror(out);
  releaseRunState(*run);
  if (std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "krel_history_page: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
