// krel-log: tools for the mailer's event log, one command each.
#include <iterator>

#include "export/export_command.h"
#include "history/history_command.h"
#include "logs/log_commands.h"
#include "page/html_command.h"

namespace {

// In the order of the help.
const CommandSpec* const kCommands[] = {
    &kDumpCommand,
    &kComposeCommand,
    &kSynthCommand,
    &kRepairCommand,
    &kCatCommand,
    &kExportCommand,
    &kHtmlCommand,
    &kHistoryCommand,
};

}  // namespace

int main(int argc, char** argv) {
  return runTool(kCommands, std::size(kCommands), argc, argv);
}
