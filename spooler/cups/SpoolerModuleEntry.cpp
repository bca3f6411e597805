// The entry of the spooler module (spooler/SpoolerModule.h), the one symbol it exports.
#include "spooler/cups/SpoolerTable.h"

extern "C" __attribute__((visibility("default"))) const spooler::SpoolerFunctions*
zedi_spooler_v1() {
    return &spooler::cups::linkedSpooler();
}
