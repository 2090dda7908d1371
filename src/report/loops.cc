#include "report/loops.h"
