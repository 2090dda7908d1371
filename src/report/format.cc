#include "report/values.h"
