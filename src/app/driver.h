// The run: banner, configuration, tables, log, post-processing, report.
#pragma once

// Runs Krel with its command line. Returns the exit status: 255 when the run
// stops before the tables exist, 0 otherwise.
int runKrel(int argc, char** argv);
