#include "log/log_format.h"
SessionInfo decodeSession(const uint8_t*) { return {}; }
