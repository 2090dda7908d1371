// What the page shows of a station's history (krel-log html --history):
// the figures a history database holds, read for a range of dates and
// summed as the page's #history section draws them. history_store.h reads
// it from the database; the page only draws it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Dates are local dates of a work window's start, year * 10000 + month *
// 100 + day; moments are seconds since the epoch. Traffic is in bytes,
// times in seconds, all exact.

// One stored work window.
struct HistoryDay {
  int32_t date = 0;
  uint64_t sessionsIn = 0;
  uint64_t sessionsOut = 0;
  uint64_t received = 0;       // recv_mail + recv_echo + recv_files
  uint64_t sent = 0;           // sent_mail + sent_echo + sent_files
  uint64_t onlineSeconds = 0;
};

// One calendar month of stored windows.
struct HistoryMonth {
  int32_t month = 0;  // year * 100 + month
  int32_t days = 0;   // windows stored in it
  uint64_t sessionsIn = 0;
  uint64_t sessionsOut = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint64_t onlineSeconds = 0;
  uint32_t nodes = 0;  // distinct nodes with a session in the month
};

// The headline figures of a range of dates.
struct HistoryFigures {
  int32_t fromDate = 0;
  int32_t toDate = 0;
  int32_t days = 0;  // windows stored in the range
  uint64_t sessionsIn = 0;
  uint64_t sessionsOut = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint64_t onlineSeconds = 0;
  uint64_t dials = 0;
  uint32_t nodes = 0;  // distinct nodes with a session in the range
};

// A node of the range's busiest, with its last contact ever stored.
struct HistoryNode {
  std::string address;  // "2:5020/10.0"
  uint64_t sessions = 0;
  uint64_t received = 0;
  uint64_t sent = 0;
  uint64_t onlineSeconds = 0;
  int64_t lastContact = 0;  // start of its last stored session
};

struct HistoryView {
  std::string worktime;  // the database's work window, "08:00-20:00" or "CM"
  std::string zone;      // the database's zone, as TZ gave it ("" for the system's)
  std::vector<HistoryDay> days;      // the last 400 stored windows up to the range's end, in order
  std::vector<HistoryMonth> months;  // every month with a stored window, in order
  HistoryFigures current;            // the range (the run's period)
  HistoryFigures previous;           // the range of the same length just before it
  std::vector<HistoryNode> busiest;  // of the current range, most sessions first, at most 50
};
