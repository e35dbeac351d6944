#include "base/Paths.h"
#include <QString>
