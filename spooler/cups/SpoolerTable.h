#pragma once
// The spooler's functions of a program or module that links the libcups implementation.
#include "spooler/SpoolerModule.h"

namespace spooler::cups {

// The functions themselves, as the module hands them out.
const SpoolerFunctions& linkedSpooler();

}  // namespace spooler::cups
