#include "ui/common/Messages.h"
#include <QWidget>
#include <app/DreskApplication.h>
