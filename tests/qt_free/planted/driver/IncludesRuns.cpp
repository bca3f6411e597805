// Planted: the driver stands below the runs, so the check fails on this.
#include "runs/BatchRun.h"
