#include "base/Paths.h"
#include "ui/common/Messages.h"
#include <QWidget>
#include <describe/ArchiveDescription.h>
#include <send/SendPlan.h>
#include <vector>
