// krel-log html [--output FILE|-] [--title TEXT] [--print-all] [--history FILE] CONFIG:
// the figures of Krel's run as one self-contained web page.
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
#include "export/export_text.h"
#include "history/history_db.h"
#include "history/history_store.h"
#include "history/history_view.h"
#include "run/messages.h"
#include "text/html_text.h"
#include "time/local_time.h"
#include "time/system_time.h"

namespace {

constexpr OptionSpec kHtmlOptions[] = {
    kFigureOutputOption,
    {"--title", "TEXT", "the page's title (default \"Mail station statistics\")"},
    kFigureForceOption,
    {"--print-all", nullptr, "print the list of all nodes too (else print leaves it out)"},
    {"--history", "FILE", "add the station's history from the database FILE (krel-log history)"},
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

// The local date of a moment, year * 10000 + month * 100 + day.
int32_t localDate(Moment moment) {
  const LocalDateTime local = toLocalTimeExact(moment);
  return local.year * 10000 + local.month * 100 + local.day;
}

// The dates of the period's work windows, for the history: from the day of
// its start to the day of its last second.
void periodDates(const RunSettings& settings, int32_t* fromDate, int32_t* toDate) {
  *fromDate = localDate(settings.periodStart);
  *toDate = settings.periodEnd > settings.periodStart ? localDate(settings.periodEnd - 1)
                                                      : *fromDate;
}

// startFigureRun's steps, with the history database among the inputs that
// the page may not replace, and read before the log is.
int htmlCommand(const Invocation& call) {
  HtmlPage page;
  page.title = pageTitle(call, page.title);
  const char* historyPath = optionText(call, optionIndex(kHtmlOptions, "--history"), nullptr);
  const char* config = call.operands[0];
  auto run = std::make_unique<RunState>();
  MessageSink messages = figureRunMessages();
  if (configureFigureRun(config, *run, messages) != 0) return 1;
  OutputRules rules = figureRunInputs(config, run->settings);
  if (historyPath != nullptr) rules.inputs.push_back(historyPath);
  constexpr FigureOptionIndexes kFigureOptions = figureOptionIndexes(kHtmlOptions);
  rules.force = optionGiven(call, kFigureOptions.force);
  OutputFile file;
  if (!openOutput("html", optionText(call, kFigureOptions.output, "-"), rules, &file)) return 1;
  // The database is opened and checked before the log is read, so that a
  // history that cannot be read costs no run; its view is read after, when
  // the run has fixed the period's dates.
  HistoryDb db;
  if (historyPath != nullptr && !openHistoryForReading("html", historyPath, &db)) {
    discardOutput(&file);
    releaseRunState(*run);
    return 1;
  }
  run->counts.days.nodesWanted = true;  // the node's own view has its days
  if (countFigureRun(*run, messages) != 0) {
    closeHistory(&db);
    discardOutput(&file);
    return 1;
  }
  HistoryView history;
  if (historyPath != nullptr) {
    int32_t fromDate = 0, toDate = 0;
    periodDates(run->settings, &fromDate, &toDate);
    const bool read = readHistoryView(db, fromDate, toDate, &history);
    closeHistory(&db);
    if (!read) {
      discardOutput(&file);
      releaseRunState(*run);
      return 1;
    }
    page.history = &history;
  }
  page.generator = "krel-log " KREL_VERSION;
  page.madeAt = currentMoment();
  page.zone = zoneName(page.madeAt);
  page.messages = keptMessageLines(messages);
  page.messagesNotKept = messageLinesNotKept(messages);
  page.printAll = optionGiven(call, optionIndex(kHtmlOptions, "--print-all"));
  page.exportJson = exportJsonText(run->settings, run->counts, run->clock, messages);
  page.exportCsv = exportCsvText(run->settings, run->counts, run->clock);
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
    "standard error and into a note on the page. With --history, the page\n"
    "also shows the station's history that krel-log history stored: the\n"
    "period beside the one before it, the last 400 stored days, the months\n"
    "and the period's busiest nodes with their last contact. FILE may not be\n"
    "CONFIG, the log, the template, the statfile or the history database.\n",
    kHtmlOptions,
    std::size(kHtmlOptions),
    htmlCommand,
};
