// What krel --help prints: the one copy of the text, which the driver
// writes and the tests compare with.
#pragma once

inline constexpr char kKrelHelp[] =
    "Usage: krel CONFIG_FILE\n"
    "Writes the statistics report of a mail station from its event log, as the\n"
    "configuration file CONFIG_FILE says: LOGFILE, STATFILE, TEMPLATE, STARTDAY,\n"
    "ENDDAY and WORKTIME, and optionally CRASH and TZ.\n"
    "\n"
    "  --help     print this help and exit\n"
    "  --version  print the version and exit\n"
    "(only as the one argument, and only when no file of that name exists)\n"
    "\n"
    "Messages go to standard output. Exit status: 255 when the configuration could\n"
    "not be used, or reading it or the template failed; 0 otherwise. See krel(1).\n";
