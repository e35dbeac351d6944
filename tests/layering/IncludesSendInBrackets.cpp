#include <base/Paths.h>
#include <send/SendPlan.h>
