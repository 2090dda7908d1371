// A station's history database: one SQLite file (docs/history.md gives the
// schema), opened for krel-log history to store in and for export and the
// page to read. It is Krel's when its application id is kHistoryApplicationId;
// the schema's version is its user_version; its one `station` row names the
// work window and the zone its windows were counted in. A database of
// another station, of a newer schema or not Krel's is refused without a
// byte of it changed. All SQL binds its values: no text is pasted into it.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

inline constexpr int32_t kHistoryApplicationId = 0x4B52454C;  // "KREL"
inline constexpr int kHistorySchema = 1;
// How long a run waits for another that holds the database (milliseconds).
inline constexpr int kHistoryBusyMilliseconds = 120000;

// The work window as WORKTIME names it ("08:00-20:00", "CM") and the zone
// as TZ gives it ("" for the system's).
struct HistoryStation {
  std::string worktime;
  std::string zone;
};

struct HistoryDb {
  sqlite3* handle = nullptr;
  std::string command;  // for messages: "krel-log COMMAND: ..."
  std::string path;
  HistoryStation station;  // the database's own, once opened
};

// Opens (creating when absent or empty) the database at `path` for
// `station`, in WAL mode with the busy timeout, and begins the one
// transaction of the run (BEGIN IMMEDIATE, so a second run waits for the
// first). A new database gets its schema in that transaction. False after
// "krel-log CMD: will not write PATH: reason" (not Krel's, a newer schema,
// another station) or "krel-log CMD: cannot open PATH: what", the file
// unchanged. The caller has checked the path as an output (command/output.h).
bool beginHistoryUpdate(const char* command, const char* path, const HistoryStation& station,
                        HistoryDb* db);

// Commits the run's transaction. False after "krel-log CMD: cannot store in
// PATH: what"; the database is then as it was before the run.
bool commitHistoryUpdate(HistoryDb* db);

// Opens an existing database read-only. False after "krel-log CMD: cannot
// read PATH: reason".
bool openHistoryForReading(const char* command, const char* path, HistoryDb* db);

// Closes the database; a transaction still open is rolled back.
void closeHistory(HistoryDb* db);

// Prints "krel-log CMD: cannot store in PATH: <SQLite's message>" (or
// "cannot read" when `reading`), and returns false.
bool historyError(const HistoryDb& db, bool reading);

// A prepared statement, finalized at the end of its scope.
class HistoryStatement {
 public:
  HistoryStatement(const HistoryDb& db, const std::string& sql);
  ~HistoryStatement();
  HistoryStatement(const HistoryStatement&) = delete;
  HistoryStatement& operator=(const HistoryStatement&) = delete;
  bool ready() const { return statement_ != nullptr; }
  // Parameters from 1.
  void bind(int at, int64_t value);
  void bind(int at, const std::string& text);
  // True with a row, false at the end or on an error (failed() tells).
  bool step();
  bool failed() const { return failed_; }
  // Runs it to its end (a statement without rows) and resets it for
  // new parameters; false on an error.
  bool run();
  int64_t integer(int column) const;
  std::string text(int column) const;

 private:
  sqlite3_stmt* statement_ = nullptr;
  bool failed_ = false;
};

// Runs SQL without parameters; false on an error.
bool runHistorySql(const HistoryDb& db, const char* sql);
