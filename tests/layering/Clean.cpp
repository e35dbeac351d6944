#include "base/Paths.h"
#include <string>
