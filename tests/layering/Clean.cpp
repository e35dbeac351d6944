#include "../../base/Ascii.h"
#include "base/Paths.h"
#include <archive.h>
#include <base/Io.h>
#include <string>
#include <sys/stat.h>
#include <vector>
