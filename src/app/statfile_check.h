// The one file Krel writes, its STATFILE, checked before anything is opened
// for writing: it must not be one of the files the run reads. What is not a
// regular file is refused where the report is opened.
#pragma once

#include "run/messages.h"
#include "run/run_state.h"

// Compares STATFILE by file identity (device and inode, so a symlink, a
// hard link or another spelling of the same path count as the same file)
// with LOGFILE, TEMPLATE and the configuration file `configPath`. A STATFILE
// that does not exist yet never clashes. True when it clashes with none;
// false after printing "\nERROR: STATFILE %s is the same file as
// LOGFILE\n" (TEMPLATE, the config file).
bool checkStatFile(const RunSettings& settings, MessageSink& messages, const char* configPath);
