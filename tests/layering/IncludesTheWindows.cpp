#include "base/Paths.h"
#include "ui/main/Main_unit.h"
