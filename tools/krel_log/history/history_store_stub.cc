// Until the history database is built, the page cannot read one.
#include <cstdio>

#include "history/history_store.h"

bool readHistoryView(const char*, int32_t, int32_t, HistoryView*) {
  std::fprintf(stderr, "krel-log html: history is not built yet\n");
  return false;
}
