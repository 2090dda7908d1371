// krel-log history --db FILE CONFIG: counts the period of CONFIG through
// Krel's phases, as export does, and stores every work window of it that
// has ended, with its nodes' figures, in one transaction of FILE.
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "command/complain.h"
#include "command/figure_run.h"
#include "command/output.h"
#include "history/history_command.h"
#include "history/history_store.h"
#include "report/figures.h"
#include "time/system_time.h"

namespace {

constexpr OptionSpec kHistoryOptions[] = {
    {"--db", "FILE", "the history database to store in, made when absent (needed)"},
};
constexpr size_t kDbOption = optionIndex(kHistoryOptions, "--db");

// The station a run counts for: its work window as WORKTIME names it and
// its zone as TZ gives it.
HistoryStation stationOf(const RunSettings& settings) {
  const WindowFigures window = windowFigures(settings);
  HistoryStation station;
  station.worktime = window.wholeDay ? std::string("CM")
                                     : std::string(window.start) + "-" + window.end;
  const char* zone = std::getenv("TZ");
  station.zone = zone != nullptr ? zone : "";
  return station;
}

int historyCommand(const Invocation& call) {
  const char* path = optionText(call, kDbOption, nullptr);
  if (path == nullptr) return usageError(kHistoryCommand, "--db FILE is needed");
  if (std::string(path) == "-") return usageError(kHistoryCommand, "--db takes a file, not -");
  // No file has the empty name (SQLite alone would take it for a temporary
  // database of its own, gone at the end of the run).
  if (*path == '\0') return usageError(kHistoryCommand, "--db takes a file, not an empty name");
  const char* config = call.operands[0];
  auto run = std::make_unique<RunState>();
  MessageSink messages = figureRunMessages();
  if (configureFigureRun(config, *run, messages) != 0) return 1;
  // Refused before the log is read.
  if (!checkUpdatedOutput("history", path, figureRunInputs(config, run->settings))) {
    releaseRunState(*run);
    return 1;
  }
  run->counts.days.nodesWanted = true;
  if (countFigureRun(*run, messages) != 0) return 1;
  const HistoryStation station = stationOf(run->settings);
  HistoryDb db;
  int32_t stored = 0;
  bool ok = beginHistoryUpdate("history", path, station, &db) &&
            storeHistoryWindows(db, run->counts, run->clock, currentMoment(), &stored) &&
            commitHistoryUpdate(&db);
  closeHistory(&db);
  if (ok && run->counts.days.refusedSessions != 0) {
    complain("history",
             "%llu sessions of nodes that the full node table refused are left out, as they "
             "are from the totals",
             static_cast<unsigned long long>(run->counts.days.refusedSessions));
  }
  releaseRunState(*run);
  return ok ? 0 : 1;
}

}  // namespace

const CommandSpec kHistoryCommand = {
    "history",
    "[OPTIONS] CONFIG",
    1,
    1,
    "store the period's ended windows in a history database",
    "Runs Krel's phases for the configuration file CONFIG, as export does, and\n"
    "stores in the SQLite database FILE, in one transaction, every work window\n"
    "of the period that has ended: the window's figures (export's day keys) and\n"
    "those of each node that had a session in it. A window already stored is\n"
    "replaced, so that a retry or an overlap never counts a day twice; windows\n"
    "outside the period are left alone. FILE is made when absent; one made for\n"
    "another WORKTIME or zone, of a newer schema or not Krel's is refused and\n"
    "left unchanged. FILE may not be CONFIG, the log, the template or the\n"
    "statfile. Run each night with STARTDAY 2 and ENDDAY 1 to store yesterday.\n",
    kHistoryOptions,
    std::size(kHistoryOptions),
    historyCommand,
};
