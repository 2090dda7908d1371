// The subcommands of krel-log. Each takes its own argv with argv[0] the
// subcommand's name and returns the exit status: 0 success, 1 failure,
// 2 bad usage.
#pragma once

int dumpCommand(int argc, char** argv);
int composeCommand(int argc, char** argv);
int synthCommand(int argc, char** argv);
// Moves a cut last record of a log into LOG.cut and truncates the log after
// its last whole record; refuses a whole log and an existing LOG.cut.
int repairCommand(int argc, char** argv);
// Writes the run's figures as one self-contained HTML page.
int htmlCommand(int argc, char** argv);
