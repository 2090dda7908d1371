// krel-log html [--output FILE|-] [--title TEXT] [--print-all] CONFIG: the figures of
// Krel's run as one self-contained web page.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <memory>

#include "page/html_command.h"
#include "command/complain.h"
#include "command/figure_run.h"
#include "page/html_page.h"
#include "command/output.h"
#include "run/messages.h"
#include "text/html_text.h"
#include "time/system_time.h"

namespace {

constexpr OptionSpec kHtmlOptions[] = {
    kFigureOutputOption,
    {"--title", "TEXT", "the page's title (default \"Mail station statistics\")"},
    kFigureForceOption,
    {"--print-all", nullptr, "print the list of all nodes too (else print leaves it out)"},
};

// The longest title the page shows, in characters (htmlTextPrefix): a
// heading of two or three lines on a desktop, and a tab's title cut anyway.
constexpr size_t kTitleMostCharacters = 200;

// The title of --title: the default when it holds nothing but blanks, and
// its first kTitleMostCharacters characters, said on standard error when
// it is longer.
std::string pageTitle(const Invocation& call, const std::string& fallback) {
  std::string title = optionText(call, optionIndex(kHtmlOptions, "--title"), fallback.c_str());
  if (title.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return fallback;
  const size_t kept = htmlTextPrefix(title, kTitleMostCharacters);
  if (kept < title.size()) {
    title.resize(kept);
    complain("html", "the title is cut to its first %zu characters", kTitleMostCharacters);
  }
  return title;
}

// The zone the run reads its times in, by name: TZ as the environment gives
// it (without the ':' that may lead it), else the system zone's
// abbreviation at `moment`, "UTC" or "CET".
std::string zoneName(Moment moment) {
  const char* tz = std::getenv("TZ");
  if (tz != nullptr && *tz == ':') ++tz;
  if (tz != nullptr && *tz != '\0') return tz;
  const std::time_t t = static_cast<std::time_t>(moment);
  std::tm local{};
  char name[64];
  if (localtime_r(&t, &local) == nullptr) return "";
  return std::string(name, std::strftime(name, sizeof name, "%Z", &local));
}

int htmlCommand(const Invocation& call) {
  HtmlPage page;
  page.title = pageTitle(call, page.title);
  auto run = std::make_unique<RunState>();
  MessageSink messages = figureRunMessages();
  OutputFile file;
  if (!startFigureRun(call, "html", figureOptionIndexes(kHtmlOptions), *run, messages, &file)) {
    return 1;
  }
  page.generator = "krel-log " KREL_VERSION;
  page.madeAt = currentMoment();
  page.zone = zoneName(page.madeAt);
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
