// The subcommands of krel-log. Each takes its own argv with argv[0] the
// subcommand's name and returns the exit status: 0 success, 1 failure,
// 2 bad usage.
#pragma once

int dumpCommand(int argc, char** argv);
int composeCommand(int argc, char** argv);
int synthCommand(int argc, char** argv);
