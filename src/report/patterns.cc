#include "report/patterns.h"
