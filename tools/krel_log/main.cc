// krel-log: tools for the mailer's event log, one command each.
#include <iterator>

#include "commands.h"

namespace {

// In the order of the help.
const CommandSpec* const kCommands[] = {
    &kDumpCommand,
    &kComposeCommand,
    &kSynthCommand,
    &kRepairCommand,
};

}  // namespace

int main(int argc, char** argv) {
  return runTool(kCommands, std::size(kCommands), argc, argv);
}
