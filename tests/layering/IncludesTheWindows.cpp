#include "base/Paths.h"
#include "ui/main/MainWindow.h"
