// krel-log html [--output FILE|-] [--title TEXT] [--print-all] CONFIG: the figures of
// Krel's run as one self-contained web page.
#include <ctime>
#include <iterator>
#include <memory>

#include "page/html_command.h"
#include "command/figure_run.h"
#include "page/html_page.h"
#include "command/output.h"
#include "run/messages.h"
#include "time/system_time.h"

namespace {

constexpr OptionSpec kHtmlOptions[] = {
    kFigureOutputOption,
    {"--title", "TEXT", "the page's title (default \"Mail station statistics\")"},
    kFigureForceOption,
    {"--print-all", nullptr, "print the list of all nodes too (else print leaves it out)"},
};

int htmlCommand(const Invocation& call) {
  auto run = std::make_unique<RunState>();
  MessageSink messages = figureRunMessages();
  OutputFile file;
  if (!startFigureRun(call, "html", figureOptionIndexes(kHtmlOptions), *run, messages, &file)) {
    return 1;
  }
  HtmlPage page;
  page.title = optionText(call, optionIndex(kHtmlOptions, "--title"), page.title.c_str());
  page.generator = "krel-log " KREL_VERSION;
  page.madeAt = currentMoment();
  page.messages = keptMessageLines(messages);
  page.messagesNotKept = messageLinesNotKept(messages);
  page.printAll = optionGiven(call, optionIndex(kHtmlOptions, "--print-all"));
  writeHtmlPage(run->settings, run->counts, run->clock, page, file.stream);
  return finishFigureRun(*run, &file);
}

}  // namespace

const CommandSpec kHtmlCommand = {
    "html",
    "[OPTIONS] CONFIG",
    1,
    1,
    "write the figures of Krel's run as one web page",
    "Runs Krel's phases for the configuration file CONFIG, as export does, and\n"
    "writes the run's figures as one HTML5 page in UTF-8 that holds its style,\n"
    "charts and script and refers to no other file: the global figures and the\n"
    "totals by zone, the busiest nodes, the activity by time of day with the\n"
    "bad answers, and every node with its time line. Printed, the page leaves\n"
    "the list of all nodes out unless --print-all. Krel's messages go to\n"
    "standard error and into a note on the page. FILE may not be CONFIG, the\n"
    "log, the template or the statfile.\n",
    kHtmlOptions,
    std::size(kHtmlOptions),
    htmlCommand,
};
