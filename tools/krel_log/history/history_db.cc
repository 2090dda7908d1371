#include "history/history_db.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "command/complain.h"
#include "history/history_columns.h"

namespace {

// The schema, made in the transaction of the run that creates the
// database. STRICT tables: every figure is an INTEGER, a date TEXT.
std::string schemaSql() {
  const auto integers = [](int count, auto name) {
    std::string columns;
    for (int i = 0; i < count; ++i) {
      columns += ",\n  \"";
      columns += name(i);
      columns += "\" INTEGER NOT NULL";
    }
    return columns;
  };
  std::string sql =
      "CREATE TABLE station (\n"
      "  id INTEGER PRIMARY KEY CHECK (id = 1),\n"
      "  worktime TEXT NOT NULL,\n"
      "  zone TEXT NOT NULL\n"
      ") STRICT;\n"
      "CREATE TABLE days (\n"
      "  date TEXT PRIMARY KEY,\n"
      "  window_start TEXT NOT NULL,\n"
      "  window_end TEXT NOT NULL";
  sql += integers(kHistoryDayColumns, historyDayColumn);
  sql +=
      "\n) STRICT;\n"
      "CREATE TABLE node_days (\n"
      "  date TEXT NOT NULL REFERENCES days (date),\n"
      "  address TEXT NOT NULL,\n"
      "  zone INTEGER NOT NULL,\n"
      "  net INTEGER NOT NULL,\n"
      "  node INTEGER NOT NULL,\n"
      "  point INTEGER NOT NULL";
  sql += integers(kHistoryNodeColumns, historyNodeColumn);
  sql +=
      ",\n  PRIMARY KEY (date, address)\n"
      ") STRICT, WITHOUT ROWID;\n"
      // One row a node: its last contact of all that was ever stored, so
      // that it is read without a walk over every window.
      "CREATE TABLE nodes (\n"
      "  address TEXT PRIMARY KEY,\n"
      "  last_contact INTEGER NOT NULL\n"
      ") STRICT, WITHOUT ROWID;\n";
  return sql;
}

bool refuse(const HistoryDb& db, const std::string& reason) {
  complain(db.command.c_str(), kWillNotWrite, db.path.c_str(), reason.c_str());
  return false;
}

int64_t pragmaNumber(const HistoryDb& db, const char* sql, bool* failed) {
  HistoryStatement statement(db, sql);
  if (!statement.ready() || !statement.step()) {
    *failed = true;
    return 0;
  }
  return statement.integer(0);
}

enum class Kind { kEmpty, kKrels, kRefused, kFailed };

// What the database is: empty (no schema at all), Krel's of a schema this
// program reads (its station in db->station), or refused after the message
// (`writing`: "will not write", else "cannot read").
Kind examine(HistoryDb* db, bool writing) {
  const auto refused = [&](const std::string& reason) {
    if (writing) {
      refuse(*db, reason);
    } else {
      complain(db->command.c_str(), kFileFailed, "cannot read", db->path.c_str(), reason.c_str());
    }
    return Kind::kRefused;
  };
  bool failed = false;
  const int64_t application = pragmaNumber(*db, "PRAGMA application_id", &failed);
  if (failed && sqlite3_errcode(db->handle) == SQLITE_NOTADB) {
    return refused("it is not an SQLite database");
  }
  const int64_t version = pragmaNumber(*db, "PRAGMA user_version", &failed);
  const int64_t objects = pragmaNumber(*db, "SELECT count(*) FROM sqlite_schema", &failed);
  if (failed) {
    historyError(*db, !writing);
    return Kind::kFailed;
  }
  if (application == 0 && version == 0 && objects == 0) {
    return writing ? Kind::kEmpty : refused("it holds no history of Krel's");
  }
  if (application != kHistoryApplicationId || version < 1) {
    return refused("it is not a history database of Krel's");
  }
  if (version > kHistorySchema) {
    return refused("its schema is version " + std::to_string(version) + ", newer than " +
                   std::to_string(kHistorySchema) + " that this krel-log knows");
  }
  HistoryStatement station(*db, "SELECT worktime, zone FROM station WHERE id = 1");
  if (!station.ready() || !station.step()) {
    if (!station.ready() || station.failed()) {
      historyError(*db, !writing);
      return Kind::kFailed;
    }
    return refused("it is not a history database of Krel's");
  }
  db->station.worktime = station.text(0);
  db->station.zone = station.text(1);
  return Kind::kKrels;
}

// SQLite reads some names as its own: ":memory:" as a database in memory
// and one that begins with "file:" as a URI (mode=memory, say), either of
// which would store nothing. A relative path is given as "./PATH", which
// names the file of that name in the current folder, as every other
// krel-log output does.
std::string fileNamePath(const char* path) {
  return path[0] == '/' ? std::string(path) : "./" + std::string(path);
}

bool open(const char* command, const char* path, int flags, HistoryDb* db) {
  db->command = command;
  db->path = path;
  if (sqlite3_open_v2(fileNamePath(path).c_str(), &db->handle, flags, nullptr) != SQLITE_OK) {
    complain(command, kCannotOpen, path,
             db->handle != nullptr ? sqlite3_errmsg(db->handle) : "out of memory");
    closeHistory(db);
    return false;
  }
  sqlite3_extended_result_codes(db->handle, 1);
  sqlite3_busy_timeout(db->handle, kHistoryBusyMilliseconds);
  return true;
}

// Makes a new database a WAL one. The switch is a write within the
// statement's own read, which SQLite does not let wait: where a second run
// switches the same new file at the same moment, one of the two is told
// SQLITE_BUSY at once. That one tries again, as the busy timeout would,
// and then finds the file switched.
bool switchToWal(const HistoryDb& db) {
  constexpr int kPauseMilliseconds = 10;
  for (int waited = 0;; waited += kPauseMilliseconds) {
    if (runHistorySql(db, "PRAGMA journal_mode = WAL")) return true;
    if ((sqlite3_errcode(db.handle) & 0xff) != SQLITE_BUSY || waited >= kHistoryBusyMilliseconds) {
      return false;
    }
    sqlite3_sleep(kPauseMilliseconds);
  }
}

// The first look, before the run's lock, in one read transaction: its
// three questions see one commit, never the first half of another run's
// new database and its second half.
Kind firstLook(HistoryDb* db) {
  if (!runHistorySql(*db, "BEGIN")) {
    historyError(*db, false);
    return Kind::kFailed;
  }
  const Kind kind = examine(db, true);
  runHistorySql(*db, "ROLLBACK");
  return kind;
}

std::string zoneName(const std::string& zone) {
  return zone.empty() ? std::string("the system's zone") : "the zone " + zone;
}

}  // namespace

bool beginHistoryUpdate(const char* command, const char* path, const HistoryStation& station,
                        HistoryDb* db) {
  if (!open(command, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, db)) return false;
  // A first look without a lock, so that a file that is not Krel's is
  // refused before anything is written; then again under the lock.
  const Kind before = firstLook(db);
  if (before == Kind::kRefused || before == Kind::kFailed) {
    closeHistory(db);
    return false;
  }
  if (before == Kind::kEmpty && !switchToWal(*db)) {
    historyError(*db, false);
    closeHistory(db);
    return false;
  }
  // The commit is not synced: a crash of the machine may lose the last
  // run, never tear the database, and the run is stored again by a retry;
  // the checkpoint at the close syncs it.
  if (!runHistorySql(*db, "PRAGMA synchronous = NORMAL")) {
    historyError(*db, false);
    closeHistory(db);
    return false;
  }
  if (!runHistorySql(*db, "BEGIN IMMEDIATE")) {
    historyError(*db, false);
    closeHistory(db);
    return false;
  }
  const Kind kind = examine(db, true);
  bool ok = kind == Kind::kKrels || kind == Kind::kEmpty;
  if (kind == Kind::kEmpty) {
    // A PRAGMA takes no parameters: the two numbers are the program's own.
    ok = runHistorySql(*db, schemaSql().c_str()) &&
         runHistorySql(*db, ("PRAGMA application_id = " + std::to_string(kHistoryApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kHistorySchema))
                                .c_str());
    HistoryStatement insert(*db, "INSERT INTO station (id, worktime, zone) VALUES (1, ?, ?)");
    insert.bind(1, station.worktime);
    insert.bind(2, station.zone);
    ok = ok && insert.run();
    if (!ok) historyError(*db, false);
    db->station = station;
  } else if (ok && db->station.worktime != station.worktime) {
    ok = refuse(*db, "it holds the history of WORKTIME " + db->station.worktime + ", not " +
                         station.worktime);
  } else if (ok && db->station.zone != station.zone) {
    ok = refuse(*db, "it holds the history of " + zoneName(db->station.zone) + ", not of " +
                         zoneName(station.zone));
  }
  if (!ok) closeHistory(db);
  return ok;
}

bool commitHistoryUpdate(HistoryDb* db) {
  if (runHistorySql(*db, "COMMIT")) return true;
  historyError(*db, false);
  return false;
}

bool openHistoryForReading(const char* command, const char* path, HistoryDb* db) {
  // SQLite would open a missing file as an empty database.
  struct stat info;
  const bool found = stat(path, &info) == 0;
  if (!found || !S_ISREG(info.st_mode)) {
    complain(command, kFileFailed, "cannot read", path,
             found ? "it is not a regular file" : "no such file");
    return false;
  }
  if (!open(command, path, SQLITE_OPEN_READONLY, db)) return false;
  // One read transaction: every query sees the same commit.
  const bool ok = runHistorySql(*db, "BEGIN") && examine(db, false) == Kind::kKrels;
  if (!ok) closeHistory(db);
  return ok;
}

void closeHistory(HistoryDb* db) {
  if (db->handle == nullptr) return;
  sqlite3_close_v2(db->handle);  // an open transaction rolls back
  db->handle = nullptr;
}

bool historyError(const HistoryDb& db, bool reading) {
  complain(db.command.c_str(), kFileFailed, reading ? "cannot read" : "cannot store in",
           db.path.c_str(), sqlite3_errmsg(db.handle));
  return false;
}

HistoryStatement::HistoryStatement(const HistoryDb& db, const std::string& sql) {
  if (sqlite3_prepare_v2(db.handle, sql.c_str(), static_cast<int>(sql.size()), &statement_,
                         nullptr) != SQLITE_OK) {
    statement_ = nullptr;
    failed_ = true;
  }
}

HistoryStatement::~HistoryStatement() { sqlite3_finalize(statement_); }

void HistoryStatement::bind(int at, int64_t value) {
  if (statement_ != nullptr) sqlite3_bind_int64(statement_, at, value);
}

void HistoryStatement::bind(int at, const std::string& text) {
  if (statement_ != nullptr) {
    sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()),
                      SQLITE_TRANSIENT);
  }
}

bool HistoryStatement::step() {
  if (statement_ == nullptr) return false;
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result != SQLITE_DONE) failed_ = true;
  return false;
}

bool HistoryStatement::run() {
  if (statement_ == nullptr) return false;
  while (step()) {
  }
  sqlite3_reset(statement_);
  return !failed_;
}

int64_t HistoryStatement::integer(int column) const {
  return sqlite3_column_int64(statement_, column);
}

std::string HistoryStatement::text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

bool runHistorySql(const HistoryDb& db, const char* sql) {
  return sqlite3_exec(db.handle, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string historyDateText(int32_t date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000 % 10000, date / 100 % 100,
                date % 100);
  return text;
}

int32_t historyDateNumber(const std::string& text) {
  int year = 0, month = 0, day = 0;
  char end = 0;
  if (text.size() != 10 ||
      std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &end) != 3 ||
      month < 1 || month > 12 || day < 1 || day > 31) {
    return 0;
  }
  return year * 10000 + month * 100 + day;
}
