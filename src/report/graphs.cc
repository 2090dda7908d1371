#include "report/graphs.h"
