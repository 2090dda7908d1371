// krel-log: tools for the mailer's event log, one subcommand each.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* usage;
};

const Subcommand kSubcommands[] = {
    {"dump", dumpCommand, "dump LOG           print every record of LOG as a line of text"},
    {"compose", composeCommand,
     "compose TEXT OUT   write the log that the text form TEXT describes to OUT"},
    {"synth", synthCommand,
     "synth [--records N] [--nodes N] [--days N] [--end EPOCH|now] [--seed N] OUT\n"
     "                     write a synthetic log of a busy station to OUT"},
    {"repair", repairCommand,
     "repair LOG         move the cut record at the end of LOG into LOG.cut\n"
     "                     and truncate LOG after its last whole record\n"
     "                     (stop the mailer first)"},
    {"html", htmlCommand,
     "html [--output FILE|-] [--title TEXT] CONFIG\n"
     "                     write the run's figures as one self-contained web page"},
};

int usage() {
  std::fputs("usage: krel-log <command> [arguments]\ncommands:\n", stdout);
  for (const Subcommand& command : kSubcommands) std::printf("  %s\n", command.usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const Subcommand& command : kSubcommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  return usage();
}
